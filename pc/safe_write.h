// A file write that never damages what is on disk: the bytes go to a new
// file in the same directory, reach the disk, and only then take the old
// file's name. Until that rename the old file stays exactly as it was.
#pragma once

#include <atomic>
#include <cstddef>

namespace tw {

// The steps of a save, in order; a test makes one of them fail.
enum class SaveStep { none, open, write, flush, close, rename };

struct SafeWrite {
    // The step that fails as if the disk refused it (tests). Atomic: a
    // recorder's writing thread may be trying again while a test sets it.
    std::atomic<SaveStep> fail_at{SaveStep::none};
};

extern SafeWrite safe_write_faults; // failure injection for the save steps

void safe_write_reset(); // no failure injected (tests)

// A file with these mode bits may be replaced: some write bit is set. A file
// with none is read-only, as the DOS read-only attribute is, and is refused
// even to root, whom the kernel would let write it.
bool mode_allows_writing(unsigned mode);

// The existing file `path` may be replaced by a save: its mode allows
// writing and the kernel grants this process write access. A missing file
// may always be created (the directory decides).
bool may_replace(const char* path);

// A save to `path` could be made now: the checks safe_write makes before it
// writes hold, and a new file can be made beside the target (it is removed
// at once). False with errno, or errno 0 for a file that may not be
// replaced (read-only, not a regular file).
bool save_possible(const char* path);

// Puts exactly `n` bytes into `path` (through a symbolic link, into the file
// it points to), keeping the old file's permission bits and, where this
// process may set them, its owner and group. True once the new content is
// on disk under that name; false when any step failed, and then the old file
// is untouched and no temporary file is left behind. A file with more than
// one hard link is refused (errno EMLINK): replacing it would part the links.
bool safe_write(const char* path, const unsigned char* bytes, std::size_t n);

} // namespace tw
