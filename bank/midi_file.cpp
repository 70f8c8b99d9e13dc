// A Standard MIDI File: the header chunk "MThd", then chunks of a 4-letter
// type and a 32-bit big-endian length; the "MTrk" chunks hold events, each a
// variable-length delta time and a channel message (running status allowed),
// a meta event (0xFF type length data), or a SysEx event: 0xF0 length data
// starts a message, 0xF7 length data continues one that has not ended yet
// (or, with none open, carries any bytes as they are).
#include "bank/midi_file.h"

#include "bank/patch.h"
#include "midi/messages.h"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {

constexpr std::uint8_t META = 0xFF;

struct Reader {
    const std::uint8_t* b;
    std::size_t n, k;
    std::string error;

    bool fail(const std::string& what) {
        if (error.empty()) error = "byte " + std::to_string(k) + ": " + what;
        return false;
    }
    bool u32(std::uint32_t& v) {
        if (n - k < 4) return fail("the file ends inside a chunk's header");
        v = std::uint32_t(b[k]) << 24 | std::uint32_t(b[k + 1]) << 16 |
            std::uint32_t(b[k + 2]) << 8 | b[k + 3];
        k += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    bool vlq(std::size_t end, std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (k >= end) return fail("the track ends inside a length or delta time");
            const std::uint8_t c = b[k++];
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) return true;
        }
        return fail("a length or delta time longer than four bytes");
    }
};

// Data bytes of a channel message by its status's high nibble.
int channel_data(std::uint8_t status) {
    const int hi = status >> 4;
    return hi == 0xC || hi == 0xD ? 1 : 2;
}

bool track(Reader& r, std::size_t end, MidiFileSysex& out) {
    std::uint8_t running = 0;
    bool open = false; // an F0 event's message waits for the F7 event that ends it
    while (r.k < end) {
        std::uint32_t delta = 0;
        if (!r.vlq(end, delta)) return false;
        if (r.k >= end) return r.fail("the track ends after a delta time");
        const std::size_t at = r.k;
        std::uint8_t status = r.b[r.k];
        if (status == SYSEX_START || status == SYSEX_END) {
            ++r.k;
            std::uint32_t len = 0;
            if (!r.vlq(end, len)) return false;
            if (end - r.k < len) return r.fail("a SysEx event runs past its track's end");
            const std::uint8_t* data = r.b + r.k;
            if (status == SYSEX_START) {
                if (open) {
                    r.k = at;
                    return r.fail("a SysEx event starts before the one before it ended");
                }
                out.origin.emplace_back(out.messages.size(), at);
                out.messages.push_back(SYSEX_START);
            }
            out.origin.emplace_back(out.messages.size(), r.k);
            out.messages.insert(out.messages.end(), data, data + len);
            if (status == SYSEX_START || open) open = !(len > 0 && data[len - 1] == SYSEX_END);
            if (!open) out.whole = out.messages.size();
            r.k += len;
            running = 0;
            continue;
        }
        if (status == META) {
            r.k += 2;
            if (r.k > end) return r.fail("the track ends inside a meta event");
            std::uint32_t len = 0;
            if (!r.vlq(end, len)) return false;
            if (end - r.k < len) return r.fail("a meta event runs past its track's end");
            r.k += len;
            ++out.other_events;
            continue;
        }
        if (open) return r.fail("a continued SysEx message is not ended before the next event");
        if (status >= DATA_LIMIT) {
            if (status >= SYSEX_START)
                return r.fail("the status byte " + hex_byte(status) + " has no place in a track");
            running = status;
            ++r.k;
        } else if (!running) {
            return r.fail("a data byte where no message runs");
        }
        const int need = channel_data(running);
        if (end - r.k < std::size_t(need))
            return r.fail("a channel message runs past its track's end");
        r.k += std::size_t(need);
        ++out.other_events;
    }
    if (open) return r.fail("a SysEx message is not ended by the track's end");
    return true;
}

} // namespace

std::size_t midi_file_offset(const MidiFileSysex& sysex, std::size_t k) {
    auto it = std::upper_bound(
        sysex.origin.begin(), sysex.origin.end(), k,
        [](std::size_t v, const std::pair<std::size_t, std::size_t>& o) { return v < o.first; });
    if (it == sysex.origin.begin()) return k;
    --it;
    return it->second + (k - it->first);
}

bool is_midi_file(const std::uint8_t* bytes, std::size_t n) {
    return n >= 4 && std::memcmp(bytes, "MThd", 4) == 0;
}

MidiFileSysex midi_file_sysex(const std::uint8_t* bytes, std::size_t n) {
    MidiFileSysex out;
    Reader r{bytes, n, 0, {}};
    std::uint32_t len = 0;
    if (!is_midi_file(bytes, n)) {
        r.fail("not a Standard MIDI File (no MThd)");
    } else {
        r.k = 4;
        if (r.u32(len) && (len < 6 || n - r.k < len)) r.fail("the MThd chunk is cut short");
    }
    if (r.error.empty()) {
        r.k += len;
        while (r.k < n && r.error.empty()) {
            if (n - r.k < 8) {
                r.fail("the file ends inside a chunk's header");
                break;
            }
            const bool is_track = std::memcmp(bytes + r.k, "MTrk", 4) == 0;
            r.k += 4;
            std::uint32_t size = 0;
            if (!r.u32(size)) break;
            if (n - r.k < size) {
                r.fail("a chunk runs past the end of the file");
                break;
            }
            const std::size_t end = r.k + size;
            if (is_track && !track(r, end, out)) break;
            r.k = end;
        }
    }
    if (!r.error.empty()) {
        // What came before it, up to the last message that ended.
        out.messages.resize(out.whole);
        std::erase_if(out.origin, [&](const std::pair<std::size_t, std::size_t>& o) {
            return o.first >= out.whole;
        });
        out.error = r.error;
    }
    return out;
}

} // namespace tw
