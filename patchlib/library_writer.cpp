#include "patchlib/library_writer.h"

#include <chrono>

namespace tw {

namespace {

// Between a change that waited its ten seconds for another program's lock
// and the next try: the wait itself is the pace, this only keeps a lock
// refused at once (SQLite does that at times) from spinning.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(200);

} // namespace

LibraryWriter::LibraryWriter(std::string path, Trouble trouble)
    : path_(std::move(path)), trouble_(std::move(trouble)), thread_([this] { loop(); }) {}

LibraryWriter::~LibraryWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LibraryWriter::ask(Change change, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back({std::move(change), std::move(done)});
    }
    wake_.notify_all();
}

bool LibraryWriter::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.empty() && !writing_;
}

void LibraryWriter::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

bool LibraryWriter::attempt(const Change& change, bool& made) {
    std::string error;
    if (!library_) library_ = PatchLibrary::open(path_, PatchLibrary::Access::read_write, error);
    made = library_ && change(*library_, error);
    if (made) return true;
    if (library_ && library_->busy()) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Held up by another program: tried again while the program runs;
        // at its end, the rest is not waited for again.
        if (!ending_) return false;
        held_at_end_ = true;
    }
    if (!told_ && trouble_) trouble_(error);
    told_ = true;
    // A library that could not be opened, or was read-only, is opened
    // again for the next change: the owner may have put it right.
    if (library_ && library_->read_only()) library_.reset();
    return true;
}

void LibraryWriter::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) break; // ending, and all made
        writing_ = true;
        Asked next = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        bool made = false;
        const bool finished = held_at_end_ || attempt(next.change, made);
        if (finished && next.done) next.done(made);
        lock.lock();
        if (!finished) {
            waiting_.push_front(std::move(next));
            wake_.wait_for(lock, RETRY_PAUSE, [this] { return ending_; });
        }
        writing_ = false;
        idle_.notify_all();
    }
}

} // namespace tw
