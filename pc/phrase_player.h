// A chord struck on a MIDI channel and released after its hold: the notes
// a patch is auditioned with. It sends whole channel messages to a
// transport, from the host's waits (a Timed), so nothing waits for the hold.
// No note is left hanging: stop() sends the note-offs of the notes sounding
// and then All Notes Off on the channel; when the port goes away while
// notes sound, the same is sent as soon as it is back, since the
// synthesizer may still be holding them.
#pragma once

#include "pc/host.h"

#include <cstdint>
#include <vector>

namespace tw {

struct MidiTransport;

constexpr std::uint8_t MIDI_NOTE_ON = 0x90;
constexpr std::uint8_t MIDI_CONTROL = 0xB0;
constexpr std::uint8_t MIDI_ALL_NOTES_OFF = 0x7B; // the mode message's controller number
constexpr std::uint8_t PHRASE_VELOCITY = 100;     // the Juno-106 plays every note alike
// While notes sound, how often the port is looked at (it may go away); while
// their note-offs are owed to a port that went away, how often it is looked for.
constexpr std::int64_t PHRASE_CHECK_US = 100'000;
constexpr std::int64_t PHRASE_OWED_CHECK_US = 1'000'000;

class PhrasePlayer : public Timed {
  public:
    std::vector<int> notes{48, 52, 55}; // MIDI note numbers, struck together
    int hold_ms = 1000;

    ~PhrasePlayer() override;
    // Stops what sounds, then strikes the notes on `channel` (1..16) through
    // `port` (nullptr: nothing is sent) and releases them after the hold.
    // `behind`, when given, is where the port stands (the MPU-401's): a port
    // put there in its place ends the notes without a word to either.
    void play(Host& host, MidiTransport* port, int channel, MidiTransport* const* behind = nullptr);
    // The sounding notes' note-offs, then All Notes Off; nothing when none
    // sound. Notes owed to a port that is away stay owed.
    void stop();
    // Nothing more is sent to the port, and the host is let go.
    void forget();
    bool sounding() const { return !sounding_.empty(); }
    bool owed() const { return owed_; }

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;

  private:
    void send(std::uint8_t status, std::uint8_t a, std::uint8_t b);
    void release(bool all_off); // note-offs now, and All Notes Off when `all_off`
    bool replaced() const { return behind_ && *behind_ != port_; }
    Host* host_ = nullptr;
    MidiTransport* port_ = nullptr;
    MidiTransport* const* behind_ = nullptr;
    int channel_ = 1;
    std::vector<int> sounding_;
    bool owed_ = false;            // note-offs owed to a port that went away
    std::int64_t release_us_ = -1; // the end of the hold
    std::int64_t check_us_ = -1;   // the next look at the port
};

} // namespace tw
