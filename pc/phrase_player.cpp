/*
 * Strikes a chord and lets the host's timed calls end it: next_deadline_us() gives the sooner of
 * the hold's end and the next look at the port, and service() acts when it comes. The struck notes
 * stay in sounding_ until they are released or forgotten, and while it is empty there is no
 * deadline.
 */
#include "pc/phrase_player.h"

#include "pc/midi_transport.h"

namespace tw {

PhrasePlayer::~PhrasePlayer() {
    if (host_) host_->remove_timed(this);
}

void PhrasePlayer::play(Host& host, MidiTransport* port, int channel,
                        MidiTransport* const* behind) {
    // Before port_ and channel_ change, so that the note-offs go where the notes were struck.
    stop();
    if (host_ && host_ != &host) host_->remove_timed(this);
    host_ = &host;
    host.add_timed(this);
    if (port_ != port) owed_ = false; // another port: the old one's notes are not its
    port_ = port;
    behind_ = behind;
    if (!port_) return;
    channel_ = channel;
    for (int n : notes) {
        send(MIDI_NOTE_ON, std::uint8_t(n), PHRASE_VELOCITY);
        sounding_.push_back(n);
    }
    std::int64_t now = host.now_us();
    release_us_ = now + std::int64_t(hold_ms) * 1000;
    check_us_ = now + PHRASE_CHECK_US;
}

void PhrasePlayer::send(std::uint8_t status, std::uint8_t a, std::uint8_t b) {
    // Channels 1..16 become the status byte's low four bits: a note-on for channel 3 is 0x90 | 2 =
    // 0x92.
    const std::uint8_t msg[3] = {std::uint8_t(status | (channel_ - 1)), a, b};
    port_->send(msg, sizeof msg);
}

// A note-off as a note-on of velocity 0, as the Juno-106 itself sends it.
void PhrasePlayer::release(bool all_off) {
    for (int n : sounding_)
        send(MIDI_NOTE_ON, std::uint8_t(n), 0);
    sounding_.clear();
    if (all_off) send(MIDI_CONTROL, MIDI_ALL_NOTES_OFF, 0);
    owed_ = false;
    release_us_ = -1;
    check_us_ = -1;
}

void PhrasePlayer::stop() {
    // forget() also clears port_, so the next line returns before the replaced port is touched.
    if (replaced()) forget();
    if (!port_ || sounding_.empty()) return;
    if (!port_->connected()) {
        owed_ = true;
        release_us_ = -1;
        check_us_ = host_ ? host_->now_us() + PHRASE_OWED_CHECK_US : -1;
        return;
    }
    release(true);
}

void PhrasePlayer::forget() {
    sounding_.clear();
    owed_ = false;
    release_us_ = check_us_ = -1;
    port_ = nullptr;
    if (host_) host_->remove_timed(this);
    host_ = nullptr;
}

std::int64_t PhrasePlayer::next_deadline_us() {
    if (sounding_.empty()) return -1;
    // With a hold of 1000 ms the looks every 100 ms come first; the hold's end wins once it is
    // nearer.
    if (release_us_ >= 0 && (check_us_ < 0 || release_us_ < check_us_)) return release_us_;
    return check_us_;
}

void PhrasePlayer::service(std::int64_t now_us) {
    if (replaced()) return forget();
    if (sounding_.empty()) return;
    if (!port_->connected()) {
        // Gone: the phrase is over; its note-offs wait for the port.
        owed_ = true;
        release_us_ = -1;
        check_us_ = now_us + PHRASE_OWED_CHECK_US;
        return;
    }
    // The port is back: release at once, as the hold was dropped when it went away.
    if (owed_) return release(true);
    if (release_us_ >= 0 && now_us >= release_us_) return release(false);
    check_us_ = now_us + PHRASE_CHECK_US;
}

} // namespace tw
