// The editor's received patches into the library: a MIDI transport in front
// of the port that hands every byte on unchanged and keeps each whole patch
// dump (or patch send) arriving from the synthesizer in the library, with
// the port's name and the time it arrived. It takes the bytes on the port's
// side as they arrive (MidiTransport::tap_arrivals), whatever screen the
// editor shows and whether or not it reads them then, so that a dump that
// comes while the library screen is open, or that a flood later pushes out
// of the port's queue, is kept all the same; a port that cannot be tapped is
// read as the editor reads it. The library is written on a thread of the
// recorder's own, so a slow disk or another program holding the library
// busy never holds up the editor. What waits for that thread is the dumps
// alone (a few dozen bytes each), never dropped.
#pragma once

#include "bank/dump_stream.h"
#include "bank/patch.h"
#include "pc/recorder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw {

class PatchLibrary;

struct ReceivedPatch {
    int slot; // -1 for a patch send, which names none
    PatchBody body;
    std::int64_t time; // when it arrived, seconds since 1970 (UTC)
};

class LibraryRecorder : public Recorder<ReceivedPatch> {
  public:
    // What the owner is told, once, when the library cannot be opened or
    // written ("FILE: the disk is full; ..."): one line, called on the
    // recorder's writing thread. What failed is kept and tried again every
    // RECORDER_RETRY, with what comes later; the editor goes on either way.
    using Trouble = std::function<void(const std::string& line)>;

    // `library` is the library file's path (PatchLibrary::open makes it).
    LibraryRecorder(std::unique_ptr<MidiTransport> port, std::string library, Trouble trouble);
    ~LibraryRecorder() override { finish(); }

  private:
    void take(const std::uint8_t* bytes, std::size_t n) override; // received bytes, as they arrive
    // The patches in the library, all or none; false after telling why (once).
    bool write(const std::deque<ReceivedPatch>& batch) override;
    // How many patches the last try could not keep, told.
    std::size_t lost(const std::deque<ReceivedPatch>& left) override;

    std::string library_;
    std::string port_; // the port's name, kept with each patch
    Trouble trouble_;
    DumpStream stream_;
    std::unique_ptr<PatchLibrary> lib_; // the writing thread's alone: opened at the first write
    bool told_ = false;                 // the trouble has been told
};

} // namespace tw
