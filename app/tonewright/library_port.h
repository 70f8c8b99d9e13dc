// The patch library behind the PC's library port: the editor's calls on a
// connection of their own to the library file (the received patches' recorder
// has another, on its thread), with text between the PC's character set
// (code page 437) and the library's UTF-8.
#pragma once

#include "patchlib/patch_library.h"
#include "pc/patch_library.h"

#include <memory>
#include <string>

namespace tw {

class LibraryPort : public PatchLibraryPort {
  public:
    // Opens (and makes) the library at `path`. When it cannot be used, every
    // call fails with why (open_error()), so the screen and the title say it.
    explicit LibraryPort(const std::string& path);

    bool opened() const { return library_ != nullptr; }
    const std::string& open_error() const { return open_error_; }

    bool add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
             const std::string& name, std::string& error) override;
    bool find(const LibraryPage& page, std::vector<LibraryEntry>& out,
              std::string& error) override;
    bool get(LibraryId id, LibraryEntry& out, std::string& error) override;
    bool set_name(LibraryId id, const std::string& name, std::string& error) override;
    bool set_favourite(LibraryId id, bool on, std::string& error) override;
    bool set_tags(LibraryId id, const std::string& tags, std::string& error) override;
    bool set_note(LibraryId id, const std::string& note, std::string& error) override;
    bool banks(std::vector<LibraryBankEntry>& out, std::string& error) override;
    bool bank_new(const std::string& name, std::string& error) override;
    bool bank_slot(const std::string& bank, int slot, LibraryId& out, std::string& error) override;
    bool bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) override;
    bool banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out, std::string& error) override;
    bool remove(LibraryId id, bool from_banks, std::string& error) override;

  private:
    bool usable(std::string& error) const;
    // The library's name of the bank the PC shows as `pc`.
    std::string bank_named(const std::string& pc);
    std::unique_ptr<PatchLibrary> library_;
    std::string open_error_;
};

// Text in the PC's character set from UTF-8: a character the PC's set lacks
// (or a control character) becomes '?'.
std::string pc_text_of(const std::string& utf8);
// UTF-8 of text in the PC's character set.
std::string utf8_of(const std::string& pc);
// The library's text `original` after the owner edited what the PC showed of
// it into `edited`: the part before the first character changed and after the
// last keep the original's own characters (an emoji, a Japanese word the PC
// shows as '?'), the part between is the edited text. An unchanged text is the
// original exactly.
std::string keep_unchanged(const std::string& original, const std::string& edited);

} // namespace tw
