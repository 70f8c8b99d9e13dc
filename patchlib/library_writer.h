// Changes to the patch library made on a thread of their own, in the order
// they were asked for, on that thread's own connection to the file: whoever
// asks goes on at once, so that another program holding the library's lock,
// a slow disk or the check of a large file before its first change never
// holds up a screen, a key or a signal.
#pragma once

#include "patchlib/patch_library.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tw {

class LibraryWriter {
  public:
    // One change on the writer's connection: false with `error` when it failed.
    using Change = std::function<bool(PatchLibrary& library, std::string& error)>;
    // Called on the writer's thread once the change is made (true) or given up (false).
    using Done = std::function<void(bool made)>;
    // One line for the owner ("FILE: the disk is full; ..."), said once,
    // on the writer's thread, when a change is given up.
    using Trouble = std::function<void(const std::string& line)>;

    LibraryWriter(std::string path, Trouble trouble);
    // Makes what still waits, then ends the thread: a change held up by
    // another program's lock gets its ten seconds once more, and when that
    // is not enough, the changes after it are given up without a wait.
    ~LibraryWriter();
    LibraryWriter(const LibraryWriter&) = delete;
    LibraryWriter& operator=(const LibraryWriter&) = delete;

    void ask(Change change, Done done = {});
    // Nothing asked for is waiting or being made.
    bool idle();
    // Waits until every change asked for so far is made or given up (tests, benches).
    void drain();

  private:
    void loop();
    // True when the change is finished with (made, or failed for good).
    bool attempt(const Change& change, bool& made);

    struct Asked {
        Change change;
        Done done;
    };
    std::string path_;
    Trouble trouble_;
    std::unique_ptr<PatchLibrary> library_; // the writer thread's own
    bool told_ = false;
    bool held_at_end_ = false; // another program held the library as the writer ended
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Asked> waiting_;
    bool writing_ = false, ending_ = false;
    std::thread thread_;
};

} // namespace tw
