/*
 * Turns incoming MIDI bytes into Juno patches and stores them in a patch library in batches.
 * take() parses bytes and queues finished patches through keep(); write() adds a batch in one
 * transaction and returns false on failure. lost() reports patches left unstored.
 */
#include "patchlib/library_recorder.h"

#include "bank/slot.h"
#include "patchlib/patch_library.h"

#include <ctime>

namespace tw {

LibraryRecorder::LibraryRecorder(std::unique_ptr<MidiTransport> port, std::string library,
                                 Trouble trouble)
    : Recorder(std::move(port), RECORDER_RETRY), library_(std::move(library)), port_(name()),
      trouble_(std::move(trouble)) {
    // Comes last so that library_, port_ and trouble_ are set before bytes can arrive.
    start_taking();
}

std::size_t LibraryRecorder::lost(const std::deque<ReceivedPatch>& left) {
    const std::size_t n = left.size();
    if (trouble_)
        trouble_(library_ + ": " + std::to_string(n) + (n == 1 ? " patch" : " patches") +
                 " received " + (n == 1 ? "is" : "are") + " not in it");
    return n;
}

void LibraryRecorder::take(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (!stream_.feed(bytes[k])) continue;
        const JunoMessage& m = stream_.last();
        if (m.kind != JunoMessage::dump && m.kind != JunoMessage::send) continue;
        // Slot -1 marks a patch sent without a slot; write() then names it plain "received".
        keep({m.kind == JunoMessage::dump ? m.slot : -1, m.body, std::int64_t(std::time(nullptr))});
    }
}

bool LibraryRecorder::write(const std::deque<ReceivedPatch>& batch) {
    std::string error;
    // The library stays open between batches; only a failed transaction closes it.
    if (!lib_) lib_ = PatchLibrary::open(library_, PatchLibrary::Access::read_write, error);
    bool ok = lib_ != nullptr;
    if (ok) {
        PatchPlace place;
        place.kind = PatchPlace::received;
        place.port = port_;
        ok = lib_->begin(error);
        for (const ReceivedPatch& r : batch) {
            PatchLibrary::Added added;
            place.time = r.time;
            const std::string name = r.slot < 0 ? "received" : "received " + slot_name(r.slot);
            // After one failure, ok short-circuits the remaining adds, keeping the batch all or
            // nothing.
            ok = ok && lib_->add(r.body, place, name, false, added, error);
        }
        if (ok) ok = lib_->commit(error);
        if (!ok) {
            lib_->rollback();
            lib_.reset(); // opened again for the next try: the file may have been mended or
                          // replaced
        }
    }
    // told_ limits this to the first failure, so retries don't repeat the message.
    if (!ok && !told_ && trouble_) trouble_(error);
    if (!ok) told_ = true;
    return ok;
}

} // namespace tw
