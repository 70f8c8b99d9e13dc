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

  private:
    bool usable(std::string& error) const;
    std::unique_ptr<PatchLibrary> library_;
    std::string open_error_;
};

// Text in the PC's character set from UTF-8: a character the PC's set lacks
// (or a control character) becomes '?'.
std::string pc_text_of(const std::string& utf8);
// UTF-8 of text in the PC's character set.
std::string utf8_of(const std::string& pc);

} // namespace tw
