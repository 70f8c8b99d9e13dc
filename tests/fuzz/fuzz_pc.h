// What the fuzz targets share: a freshly powered-on PC on the headless host
// for every input, a MIDI transport whose received bytes come from the input,
// and the invariants that must hold whatever the input was.
#pragma once

#include "core/state.h"
#include "mainloop/mainloop.h"
#include "midi/midi.h"
#include "pc/midi_transport.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "pc/safe_write.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tw::fuzz {

using Bytes = std::vector<std::uint8_t>;

// An invariant broken: the fuzzer must stop here and keep the input.
[[noreturn]] inline void violated(const char* what) {
    std::fprintf(stderr, "fuzz invariant violated: %s\n", what);
    std::abort();
}

// Power-on state of every emulated device, graphics started, the MPU-401
// registered at its ports with `t` behind it (nullptr: silent).
inline void power_on(MidiTransport* t) {
    tw::test::reset_pc(t);
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    if (graphresult() != 0) violated("graphics did not start on the headless host");
    test::pc().clock.fixed_time =
        1'000'000; // ranpatch seeds from the clock: keep inputs reproducible
}

// Reset and UART mode as initmpu leaves the interface, without its wait for
// a first byte (which would take the input's first byte away).
inline void uart_mode() {
    outportb(MPU401_STATUS_PORT, 0x3F);
    (void)inportb(MPU401_DATA_PORT);         // the acknowledge
    test::pc().mpu.first_byte_deadline = -1; // as after initmpu's wait for that first byte
}

// What must hold after every turn of the loop, whatever came in.
inline void check_state() {
    if (channel < 1 || channel > 16) violated("channel outside 1..16");
    if (j < 0 || j > 1000) violated("j outside 0..1000");
    if (rm != 0 && rm != 1) violated("rm neither 0 nor 1");
    if (sp != 0 && sp != 1) violated("sp neither 0 nor 1");
    if (fr != 0 && fr != 1) violated("fr neither 0 nor 1");
    if (patchname[sizeof patchname - 1] != '\0') violated("patchname not terminated");
    if (test::pc().ega.active < 0 || test::pc().ega.active > 1 || test::pc().ega.visual < 0 ||
        test::pc().ega.visual > 1)
        violated("a page number outside 0..1");
    // Only whole messages and patches reach the record: every slider and both
    // raw switch bytes are MIDI data bytes, so each send and save is whole.
    for (int k = 1; k <= 16; ++k)
        if (data[k] >= 0x80) violated("a slider of 0x80 or more in the record");
    if (data[26] >= 0x80 || data[27] >= 0x80) violated("a raw switch byte of 0x80 or more");
}

// The patch send that sendpatch builds from the record and the channel now.
inline Bytes patch_send_now() {
    Bytes m = {0xF0, 0x41, 0x31, std::uint8_t(channel - 1), 0x00};
    for (int k = 1; k <= 16; ++k)
        m.push_back(data[k]);
    m.push_back(data[26]);
    m.push_back(data[27]);
    m.push_back(0xF7);
    return m;
}

// The messages sent since `before` are the one patch send of the record, when
// a send happened (the record holds only data bytes, see check_state).
inline void check_sends(const std::vector<Bytes>& sent, std::size_t before) {
    if (sent.size() == before) return;
    Bytes want = patch_send_now();
    if (sent.size() != before + 1) violated("a patch send did not go out as one message");
    if (sent.back() != want) violated("the patch send differs from the record");
}

// A parameter change as the editing keys send it: on the send channel, for a
// field of the record, with a value that is a MIDI data byte.
inline bool editing_change(const Bytes& m) {
    return m.size() == 7 && m[0] == 0xF0 && m[1] == 0x41 && m[2] == 0x32 &&
           m[3] == std::uint8_t(channel - 1) && m[4] <= 0x11 && m[5] < 0x80 && m[6] == 0xF7;
}

// What a key sent since `before`: the patch send of a command key, or what an
// editing key sends (parameter changes, and patch sends when it compares),
// the last of which holds what the record holds now.
inline void check_key_sends(const std::vector<Bytes>& sent, std::size_t before) {
    if (sent.size() == before) return;
    bool editing = true;
    for (std::size_t k = before; k < sent.size(); ++k)
        editing =
            editing && (editing_change(sent[k]) || (sent[k].size() == 24 && sent[k][2] == 0x31));
    const Bytes& last = sent.back();
    if (!editing || !editing_change(last))
        return check_sends(sent, editing ? sent.size() - 1 : before);
    std::uint8_t now = last[4] == 0x10 ? data[26] : last[4] == 0x11 ? data[27] : data[last[4] + 1];
    if (now != last[5]) violated("a parameter change sent differs from the record");
}

// The notes Shift+F6 plays (note-ons, their note-offs, All Notes Off), each
// a whole channel message, set aside so that the patch sends are checked
// alone; they go out beside a key's send and later, when their hold is over.
inline void set_notes_aside(std::vector<Bytes>& sent) {
    std::vector<Bytes> kept;
    for (const Bytes& m : sent) {
        const bool note = m.size() == 3 && (m[0] & 0xF0) == 0x90;
        const bool all_off = m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 0x7B && m[2] == 0;
        if (note && (m[1] >= 0x80 || m[2] >= 0x80)) violated("a note with a byte of 0x80 or more");
        if (!note && !all_off) kept.push_back(m);
    }
    sent.swap(kept);
}

// Turns of the main loop as the program makes them (wait for a System
// Exclusive message or a key, the key's command, the message's handling),
// with the invariants checked after each step. Returns at F1 or after
// `max_turns`; a wait that nothing can end throws HeadlessStall.
inline void run_turns(test::ScriptTransport& t, int max_turns) {
    for (int turn = 0; turn < max_turns; ++turn) {
        int reads = 0;
        for (;;) {
            int got = getmidi();
            if (got < 0 || got > 1000 || got != j) violated("getmidi's count");
            if (got > 0 && mdata[0] == 0xF0) break;
            if (kbhit()) break;
            if (++reads > 100'000) violated("the wait never ends");
        }
        drop_broken_message();
        set_notes_aside(t.sent);
        if (kbhit()) {
            std::size_t before = t.sent.size();
            if (!command_key()) return;
            set_notes_aside(t.sent);
            check_key_sends(t.sent, before);
        }
        std::size_t before = t.sent.size();
        take_message();
        set_notes_aside(t.sent);
        check_sends(t.sent, before);
        if (mdata[2] == 0x30 || mdata[2] == 0x32) violated("a handled message still marked");
        check_state();
    }
}

} // namespace tw::fuzz
