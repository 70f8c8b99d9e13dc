// The writing side of a recorder in front of the port (--bank's, the
// library's): what the port's reader takes is queued under a lock and
// written on a thread of the recorder's own, a batch at a time, so that a
// slow disk never holds up the port's reader or the editor. A batch whose
// write fails is put back before what came since and tried again after the
// retry time, so nothing taken is dropped while the recorder runs; at the
// end what waits has one more try, and what that try could not write is
// handed back, for the recorder to say what was lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tw {

// How long after a failed write a recorder tries again.
constexpr std::chrono::milliseconds RECORDER_RETRY{1000};

template <class Item> class RecorderQueue {
  public:
    // Writes a batch, on the writing thread; false when it failed (the batch
    // is kept and tried again).
    using Write = std::function<bool(const std::deque<Item>& batch)>;

    // Declared last among the recorder's members: the thread starts here and
    // `write` may use every member before it.
    RecorderQueue(Write write, std::chrono::milliseconds retry)
        : write_(std::move(write)), retry_(retry), writer_([this] { write_loop(); }) {}
    ~RecorderQueue() { finish(); }
    RecorderQueue(const RecorderQueue&) = delete;
    RecorderQueue& operator=(const RecorderQueue&) = delete;

    // From the port's reader: quick, it only queues.
    void push(Item item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(std::move(item));
        }
        wake_.notify_all();
    }

    // Waits until everything pushed so far is written, or the last try to
    // write it failed.
    void drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return (waiting_.empty() || failing_) && !writing_; });
    }

    // Asks the writing thread to end, without waiting for it: what waits gets
    // its last try meanwhile (a try that fails after this counts as the last).
    void end() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
    }

    // Writes what is still waiting (one more try after a failure), then ends
    // the writing thread. Returns what that try could not write, in the
    // order it came; nothing once the thread has ended. Nothing pushed after
    // it is written.
    std::deque<Item> finish() {
        if (!writer_.joinable()) return {};
        end();
        writer_.join();
        std::deque<Item> left;
        left.swap(waiting_);
        return left;
    }

  private:
    void write_loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (failing_)
                wake_.wait_for(lock, retry_, [this] { return ending_; });
            else
                wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (waiting_.empty()) break; // ending, and all written
            const bool last_try = ending_;
            std::deque<Item> batch;
            batch.swap(waiting_);
            writing_ = true;
            lock.unlock();
            const bool ok = write_(batch);
            lock.lock();
            // What failed (a library busy past its wait, a full disk) is tried
            // again, before what came since.
            failing_ = !ok;
            if (!ok) waiting_.insert(waiting_.begin(), batch.begin(), batch.end());
            writing_ = false;
            idle_.notify_all();
            // A try that failed while the end was asked was the last: an owner
            // who quits waits for one try, never for one more after it.
            if (!ok && (last_try || ending_)) break;
        }
    }

    Write write_;
    std::chrono::milliseconds retry_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Item> waiting_;
    bool writing_ = false, ending_ = false;
    bool failing_ = false; // the last write failed: tried again after retry_
    std::thread writer_;
};

} // namespace tw
