#include "patchlib/library_recorder.h"

#include "bank/slot.h"
#include "patchlib/patch_library.h"

#include <ctime>

namespace tw {

LibraryRecorder::LibraryRecorder(std::unique_ptr<MidiTransport> port, std::string library,
                                 Trouble trouble)
    : TappingTransport(std::move(port)), library_(std::move(library)), port_(name()),
      trouble_(std::move(trouble)), writer_([this] { write_loop(); }) {
    start_taking();
}

LibraryRecorder::~LibraryRecorder() {
    stop_taking(); // no byte reaches take() after this
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void LibraryRecorder::take(const std::uint8_t* bytes, std::size_t n) {
    bool came = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (!stream_.feed(bytes[k])) continue;
        const JunoMessage& m = stream_.last();
        if (m.kind != JunoMessage::dump && m.kind != JunoMessage::send) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(
            {m.kind == JunoMessage::dump ? m.slot : -1, m.body, std::int64_t(std::time(nullptr))});
        came = true;
    }
    if (came) wake_.notify_all();
}

void LibraryRecorder::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (waiting_.empty() || failing_) && !writing_; });
}

void LibraryRecorder::write_loop() {
    std::unique_ptr<PatchLibrary> lib;
    bool told = false;
    auto tell = [&](const std::string& line) {
        if (!told && trouble_) trouble_(line);
        told = true;
    };
    // The dumps in the library, all or none; false with `error`.
    auto write = [&](const std::deque<Received>& batch, std::string& error) {
        if (!lib) lib = PatchLibrary::open(library_, PatchLibrary::Access::read_write, error);
        if (!lib) return false;
        PatchPlace place;
        place.kind = PatchPlace::received;
        place.port = port_;
        bool ok = lib->begin(error);
        for (const Received& r : batch) {
            PatchLibrary::Added added;
            place.time = r.time;
            const std::string name = r.slot < 0 ? "received" : "received " + slot_name(r.slot);
            ok = ok && lib->add(r.body, place, name, false, added, error);
        }
        if (ok) ok = lib->commit(error);
        if (!ok) {
            lib->rollback();
            lib.reset(); // opened again for the next try: the file may have been mended or replaced
        }
        return ok;
    };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (failing_)
            wake_.wait_for(lock, RECORDER_RETRY, [this] { return ending_; });
        else
            wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) break; // ending, and all written
        const bool last_try = ending_;
        std::deque<Received> batch;
        batch.swap(waiting_);
        writing_ = true;
        lock.unlock();
        std::string error;
        const bool ok = write(batch, error);
        if (!ok) tell(error);
        lock.lock();
        // Nothing taken is dropped while the editor runs: what failed (a
        // library busy past its wait, a full disk) is tried again, before
        // what came since.
        failing_ = !ok;
        if (!ok && !last_try) waiting_.insert(waiting_.begin(), batch.begin(), batch.end());
        writing_ = false;
        idle_.notify_all();
        if (!ok && last_try) break;
    }
}

} // namespace tw
