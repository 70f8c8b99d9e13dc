#include "commands/bank_recorder.h"

#include "bank/slot.h"

namespace tw {

BankRecorder::BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                           void (*tell)(const std::string&))
    : TappingTransport(std::move(port)), keeper_(std::move(keeper)), tell_(tell),
      writer_([this] { write_loop(); }) {
    start_taking();
}

BankRecorder::~BankRecorder() {
    stop_taking(); // no byte reaches take() after this
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void BankRecorder::take(const std::uint8_t* bytes, std::size_t n) {
    bool came = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (!stream_.feed(bytes[k]) || stream_.last().kind != JunoMessage::dump) continue;
        const JunoMessage& m = stream_.last();
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back({m.slot, m.body, m.channel});
        came = true;
    }
    if (came) wake_.notify_all();
}

void BankRecorder::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void BankRecorder::write_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) break; // ending, and all written
        std::deque<Dump> batch;
        batch.swap(waiting_);
        writing_ = true;
        lock.unlock();
        for (const Dump& d : batch) {
            Taken taken = Taken::unchanged;
            std::string error;
            if (keeper_.take(d.slot, d.body, taken, error, d.channel)) {
                write_failed_ = false;
            } else if (!write_failed_) {
                write_failed_ = true;
                tell_(error + ": " + slot_name(d.slot) + " is not in the bank");
            }
        }
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

} // namespace tw
