// A recorder in front of the port (--bank's, the library's): a transport that
// hands every byte on unchanged, takes each as it arrives (TappingTransport),
// queues what it keeps and writes it on a thread of its own (RecorderQueue).
// A recorder writes only how it takes the bytes (take), how it writes a
// batch (write) and what it says of what it could not write by the end
// (lost); the ending is the same for every recorder.
#pragma once

#include "pc/recorder_queue.h"
#include "pc/tapping_transport.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace tw {

template <class Item> class Recorder : public TappingTransport {
  public:
    // Stops taking bytes, writes what is still waiting (one more try after a
    // failure) and ends the writing thread. What that try could not write is
    // lost: said by lost(), whose count this returns. Once; later calls
    // return 0. A recorder in front of another is finished first. Every
    // recorder's destructor calls it first, while write() and lost() are
    // still its own.
    std::size_t finish() {
        end();
        const std::deque<Item> left = queue_.finish();
        return left.empty() ? 0 : lost(left);
    }
    // The start of finish(), not waiting: bytes are no longer taken and the
    // last try begins, so that it runs while the program ends its other parts.
    void end() {
        stop_taking();
        queue_.end();
    }
    // Waits until everything received so far is written, or the last try to
    // write it failed. For tests.
    void drain() { queue_.drain(); }

  protected:
    // The writing thread starts here and waits: nothing is queued before the
    // derived recorder's constructor ends with start_taking().
    Recorder(std::unique_ptr<MidiTransport> port, std::chrono::milliseconds retry)
        : TappingTransport(std::move(port)),
          queue_([this](const std::deque<Item>& batch) { return write(batch); }, retry) {}

    // From take(), on the port's reader: quick, it only queues.
    void keep(Item item) { queue_.push(std::move(item)); }
    // A batch written, on the writing thread; false when it failed (the
    // batch is kept and tried again after the retry time).
    virtual bool write(const std::deque<Item>& batch) = 0;
    // What the last try could not write, said; how many of what the owner
    // counts (slots, patches) are lost.
    virtual std::size_t lost(const std::deque<Item>& left) = 0;

  private:
    RecorderQueue<Item> queue_;
};

} // namespace tw
