// The patch library behind the PC's library port: the editor's calls on a
// connection of their own to the library file (the received patches' recorder
// has another, on its thread), with text between the PC's character set
// (code page 437) and the library's UTF-8.
#pragma once

#include "patchlib/library_writer.h"
#include "patchlib/patch_library.h"
#include "pc/patch_library.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace tw {

// The changes (a patch kept, a name, tags, a note, a mark, a bank made or a
// slot filled, a patch deleted) are made at once when no other program holds
// the library, and otherwise on a thread of their own (LibraryWriter), so the
// call never waits for another program: what such a change sets is shown by
// find(), get(), banks(), bank_slot() and banks_holding() from the moment it
// is asked for, until the library holds it.
class LibraryPort : public PatchLibraryPort {
  public:
    // Opens (and makes) the library at `path`. When it cannot be used, every
    // call fails with why (open_error()), so the screen and the title say it.
    // A change given up later (the disk full, the library damaged) is told,
    // once, through `trouble`, on the writer's thread.
    explicit LibraryPort(const std::string& path, LibraryWriter::Trouble trouble = {});

    bool opened() const { return library_ != nullptr; }
    const std::string& open_error() const { return open_error_; }
    // How the library is kept, when not as usual (PatchLibrary::notice()).
    std::string notice() const { return library_ ? library_->notice() : std::string(); }
    // Waits until every change asked for so far is made or given up.
    void drain() { writer_.drain(); }

    bool add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
             const std::string& name, std::string& error) override;
    bool add_made(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                  const std::string& name, const LibraryMaking& how, std::string& error) override;
    bool find(const LibraryPage& page, std::vector<LibraryEntry>& out, std::string& error) override;
    bool get(LibraryId id, LibraryEntry& out, std::string& error) override;
    bool set_name(LibraryId id, const std::string& name, std::string& error) override;
    bool set_favourite(LibraryId id, bool on, std::string& error) override;
    bool set_tags(LibraryId id, const std::string& tags, std::string& error) override;
    bool set_note(LibraryId id, const std::string& note, std::string& error) override;
    bool banks(std::vector<LibraryBankEntry>& out, std::string& error) override;
    bool bank_new(const std::string& name, std::string& error) override;
    bool bank_slot(const std::string& bank, int slot, LibraryId& out, std::string& error) override;
    bool bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) override;
    bool banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out,
                       std::string& error) override;
    bool remove(LibraryId id, bool from_banks, std::string& error) override;

  private:
    bool usable(std::string& error) const;
    // The entry of a library patch, with what it was made from named.
    LibraryEntry entry_of(const LibraryPatch& p);
    // Makes `change` now, or asks the writer for it (see above).
    bool change(const LibraryWriter::Change& change, const LibraryWriter::Done& done,
                std::string& error);
    // What is asked of a patch, shown until the library holds it.
    enum Field { NAME, TAGS, NOTE, FAVOURITE, FIELDS };
    struct Pending {
        std::string text[FIELDS]; // UTF-8: the name, the tags (one space between two), the note
        int favourite = -1;       // 0, 1; -1 for none
        std::uint64_t asked[FIELDS] = {}; // which request set each; 0 for none
    };
    struct Put {
        LibraryId id = 0;
        std::uint64_t asked = 0;
    };
    // A copy of what is asked and not yet made.
    struct Asked {
        std::map<LibraryId, Pending> pending;
        std::set<LibraryId> deleting;
    };
    Asked asked_now() const;
    static void apply_pending(const Asked& asked, LibraryEntry& e);
    void settle(LibraryId id, std::uint64_t asked, Field field);
    bool pending_text(LibraryId id, Field field, std::string& out) const;
    std::uint64_t ask_text(LibraryId id, Field field, const std::string& utf8);
    bool edited_text(LibraryId id, Field field, const std::string& edited, std::string& out,
                     std::string& error);
    // The library's name of the bank the PC shows as `pc`.
    std::string bank_named(const std::string& pc);

    std::unique_ptr<PatchLibrary> library_; // the reads', on the editor's thread
    std::string open_error_;
    mutable std::mutex pending_mutex_;
    std::map<LibraryId, Pending> pending_;
    std::map<std::string, int> new_banks_;            // banks asked to be made, by UTF-8 name
    std::map<std::pair<std::string, int>, Put> puts_; // slots asked to be filled
    std::set<LibraryId> deleting_;                    // patches asked to go
    std::uint64_t asked_ = 0;
    LibraryWriter writer_; // last: it ends, and its changes settle, before the rest goes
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
