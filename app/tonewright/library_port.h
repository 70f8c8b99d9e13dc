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
#include <string>

namespace tw {

// The changes (a patch kept, a name, a mark) are made at once when no other
// program holds the library, and otherwise on a thread of their own
// (LibraryWriter), so the call never waits for another program: what such a
// change sets is shown by find() and get() from the moment it is asked for,
// until the library holds it.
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
    bool find(const LibraryPage& page, std::vector<LibraryEntry>& out,
              std::string& error) override;
    bool get(LibraryId id, LibraryEntry& out, std::string& error) override;
    bool set_name(LibraryId id, const std::string& name, std::string& error) override;
    bool set_favourite(LibraryId id, bool on, std::string& error) override;

  private:
    bool usable(std::string& error) const;
    // Makes `change` now, or asks the writer for it (see above).
    bool change(const LibraryWriter::Change& change, const LibraryWriter::Done& done, std::string& error);
    // A name or mark asked for, shown until the library holds it.
    struct Pending {
        std::string name; // UTF-8; "" for none
        int favourite = -1; // 0, 1; -1 for none
        std::uint64_t name_asked = 0, favourite_asked = 0; // which requests set them
    };
    void apply_pending(LibraryEntry& e) const;
    void settle(LibraryId id, std::uint64_t asked, bool name);

    std::unique_ptr<PatchLibrary> library_; // the reads', on the editor's thread
    std::string open_error_;
    mutable std::mutex pending_mutex_;
    std::map<LibraryId, Pending> pending_;
    std::uint64_t asked_ = 0;
    LibraryWriter writer_; // last: it ends, and its changes settle, before the rest goes
};

// Text in the PC's character set from UTF-8: a character the PC's set lacks
// (or a control character) becomes '?'.
std::string pc_text_of(const std::string& utf8);
// UTF-8 of text in the PC's character set.
std::string utf8_of(const std::string& pc);

} // namespace tw
