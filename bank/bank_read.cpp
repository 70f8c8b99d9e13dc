// Reading a bank file's bytes, as a MIDI recording holds them too. A System
// Exclusive message runs from 0xF0 to 0xF7; any other status byte but a
// real-time one, or the end of the file, means it was cut there. Real-time
// bytes (0xF8 .. 0xFF) may stand anywhere on the wire, inside a message too,
// and carry nothing of a patch. Between System Exclusive messages stand
// channel messages, with running status as MIDI allows, and system common
// messages, each with the data bytes its status byte calls for.
#include "bank/bank.h"

#include "midi/messages.h"
#include "pc/midi_framer.h"

namespace tw {

namespace {

constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;

// A System Exclusive message as the file holds it, without the real-time
// bytes that stood inside it.
struct Sysex {
    std::vector<std::uint8_t> bytes; // 0xF0 and the data bytes, not the 0xF7
    std::vector<std::size_t> offset; // where each of `bytes` stands in the file
    std::size_t end = 0;             // the byte that ended it: 0xF7 or another status; n at the end
    bool whole = false;              // ended by 0xF7
};

Sysex gather(const std::uint8_t* b, std::size_t n, std::size_t start, int& realtime) {
    Sysex m;
    m.bytes.push_back(b[start]);
    m.offset.push_back(start);
    std::size_t e = start + 1;
    for (; e < n; ++e) {
        if (b[e] >= FIRST_REALTIME) {
            ++realtime;
            continue;
        }
        if (b[e] >= DATA_LIMIT) break;
        m.bytes.push_back(b[e]);
        m.offset.push_back(e);
    }
    m.end = e;
    m.whole = e < n && b[e] == SYSEX_END;
    return m;
}

// What is wrong with a patch dump or send that is not 23 bytes and its F7.
template <class Where>
std::string broken_patch(const std::uint8_t* b, std::size_t n, const Sysex& m, Where where) {
    const std::size_t length = m.bytes.size();
    if (length < DUMP_END) {
        if (m.whole) return "is cut short (" + std::to_string(length + 1) + " of 24 bytes)";
        if (m.end == n)
            return "is cut short (" + std::to_string(length) +
                   " of 24 bytes, then the end of the file)";
        if (b[m.end] == SYSEX_START)
            return "is cut short (" + std::to_string(length) + " of 24 bytes, then a new message)";
        return "has a data byte of " + hex_byte(b[m.end]) + " at byte " +
               std::to_string(where(m.end));
    }
    if (length > DUMP_END)
        return "lacks its F7 (byte " + std::to_string(where(m.offset[DUMP_END])) + " is " +
               hex_byte(m.bytes[DUMP_END]) + ")";
    return "lacks its F7 (byte " + std::to_string(where(m.end)) + " is " +
           (m.end < n ? hex_byte(b[m.end]) : std::string("past the end")) + ")";
}

const char* what(const Sysex& m) {
    return m.bytes[MSG_TYPE] == PATCH_SEND ? "the patch send " : "the patch dump ";
}

bool is_parameter_change(const Sysex& m) {
    return m.whole && m.bytes.size() + 1 == CHANGE_LENGTH && m.bytes[MSG_MAKER] == ROLAND_ID &&
           m.bytes[MSG_TYPE] == PARAMETER_CHANGE;
}

// An error: nothing of the bank is kept.
BankRead failed(std::string error) {
    BankRead r;
    r.error = std::move(error);
    return r;
}

struct Send {
    std::size_t offset;
    PatchBody body;
};

// Reads the data bytes of the channel or system common message with `status`
// from `k` on; real-time bytes between them are counted. "" when all came,
// else what cut it.
std::string message_data(const std::uint8_t* b, std::size_t n, std::size_t& k, std::uint8_t status,
                         int& realtime) {
    const int need = midi_data_count(status);
    int got = 0;
    for (; got < need && k < n; ++k) {
        if (b[k] >= FIRST_REALTIME) {
            ++realtime;
            continue;
        }
        if (b[k] >= DATA_LIMIT) break;
        ++got;
    }
    if (got == need) return "";
    return "a MIDI message (status " + hex_byte(status) + ") is cut short: " + std::to_string(got) +
           " of its " + std::to_string(need) + " data bytes, then " +
           (k == n ? std::string("the end of the file") : hex_byte(b[k]));
}

} // namespace

int Bank::count() const {
    int n = 0;
    for (const auto& s : slot)
        n += s.has_value();
    return n;
}

BankRead read_bank(const std::uint8_t* b, std::size_t n) {
    return read_bank(b, n, BankReading{});
}

BankRead read_bank(const std::uint8_t* b, std::size_t n, const BankReading& how) {
    BankRead r;
    const bool salvage = how.whole_dumps;
    // Offsets as the file counts them (a Standard MIDI File's messages stand
    // among its events).
    auto where = [&](std::size_t k) { return how.file_offset ? how.file_offset(k) : k; };
    auto at = [&](std::size_t k) { return "byte " + std::to_string(where(k)) + ": "; };
    std::array<long, BANK_SLOTS> dumped_at;
    dumped_at.fill(-1);
    std::vector<Send> sends;
    std::uint8_t running = 0; // the channel status that data bytes continue, 0 = none
    unsigned channels = 0;    // a bit for each MIDI channel a dump or send carries
    std::size_t k = 0;
    // What cannot be read: an error that ends the reading, or, taking what is
    // whole, one line of what was passed over, the reading going on at `next`.
    std::string broken;
    auto damaged = [&](std::string what, std::size_t next) {
        if (!salvage) {
            broken = std::move(what);
            return true;
        }
        r.damaged.push_back(std::move(what));
        running = 0;
        k = next;
        return false;
    };
    while (k < n) {
        const std::size_t start = k;
        if (b[k] >= FIRST_REALTIME) {
            ++r.realtime;
            ++k;
            continue;
        }
        if (b[k] == SYSEX_END) {
            if (damaged(at(k) + "0xF7 ends no System Exclusive message", k + 1))
                return failed(broken);
            continue;
        }
        if (b[k] != SYSEX_START) {
            std::uint8_t status = running;
            if (b[k] >= DATA_LIMIT) {
                status = b[k++];
                running = status < SYSEX_START ? status : 0; // system common cancels it
            } else if (!running) {
                if (b[k] != CR && b[k] != LF) {
                    // Passed over up to the next status byte: one line, however many bytes.
                    std::size_t next = k;
                    while (next < n && b[next] < DATA_LIMIT)
                        ++next;
                    if (damaged(at(k) + hex_byte(b[k]) + " is not part of any MIDI message", next))
                        return failed(broken);
                    continue;
                }
                ++r.line_ends;
                ++k;
                continue;
            }
            if (std::string cut = message_data(b, n, k, status, r.realtime); !cut.empty()) {
                if (damaged(at(start) + cut, k)) return failed(broken);
                continue;
            }
            if (status >= SYSEX_START)
                ++r.system_common;
            else if ((status & 0xF0) == PROGRAM_CHANGE)
                ++r.program_changes;
            else
                ++r.channel_messages;
            continue;
        }
        running = 0;
        const Sysex m = gather(b, n, k, r.realtime);
        const std::size_t length = m.bytes.size();
        // After this message: past its F7, or at the status byte that cut it.
        const std::size_t next = m.whole ? m.end + 1 : m.end;
        if (begins_as_patch(m.bytes.data(), length) && length > MSG_TYPE) {
            if (!m.whole || length != DUMP_END) {
                if (damaged(at(k) + what(m) + broken_patch(b, n, m, where), next))
                    return failed(broken);
                continue;
            }
            std::vector<std::uint8_t> msg = m.bytes;
            msg.push_back(SYSEX_END);
            JunoMessage jm = read_juno_message(msg.data(), msg.size());
            if (jm.kind == JunoMessage::bad) {
                if (damaged(at(k) + what(m) + jm.problem, next)) return failed(broken);
                continue;
            }
            channels |= 1u << (jm.channel - 1);
            if (jm.kind == JunoMessage::send) {
                sends.push_back({k, jm.body});
            } else if (dumped_at[jm.slot] >= 0 && !salvage) {
                return failed(at(k) + "a second patch dump for " + slot_name(jm.slot) +
                              " (the first is at byte " +
                              std::to_string(where(std::size_t(dumped_at[jm.slot]))) + ")");
            } else {
                // A button pressed again: the slot holds the last, as capture keeps it.
                dumped_at[jm.slot] = long(k);
                r.bank.slot[jm.slot] = jm.body;
                r.dumps.push_back({where(k), jm.slot, jm.body});
            }
        } else if (!m.whole) {
            if (damaged(at(k) + "a System Exclusive message " +
                            (m.end == n ? std::string("runs to the end of the file without its F7")
                                        : "is cut by " + hex_byte(b[m.end]) + " at byte " +
                                              std::to_string(where(m.end))),
                        next))
                return failed(broken);
            continue;
        } else if (is_parameter_change(m)) {
            ++r.parameter_changes;
        } else {
            std::string maker =
                length > MSG_MAKER ? "maker " + hex_byte(m.bytes[MSG_MAKER]) + ", " : "";
            r.skipped.push_back("byte " + std::to_string(where(k)) + " (" + maker +
                                std::to_string(m.end - k + 1) + " bytes)");
        }
        k = m.end + 1;
    }
    int next = 0; // sends take the free slots in file order
    for (const Send& s : sends) {
        while (next < BANK_SLOTS && r.bank.slot[next])
            ++next;
        if (next == BANK_SLOTS) {
            if (damaged(at(s.offset) + "a patch send with no free slot left for it", n))
                return failed(broken);
            continue;
        }
        r.bank.slot[next] = s.body;
        r.dumps.push_back({where(s.offset), next, s.body});
    }
    for (int c = 1; c <= 16; ++c)
        if (channels == 1u << (c - 1)) r.channel = c;
    return r;
}

std::vector<std::uint8_t> bank_bytes(const Bank& bank, int channel) {
    std::vector<std::uint8_t> out;
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (bank.slot[s]) {
            PatchMessage m = dump_message(s, *bank.slot[s], channel);
            out.insert(out.end(), m.begin(), m.end());
        }
    return out;
}

std::string skipped_line(const std::string& path, const BankRead& read) {
    const struct {
        int count;
        const char* one;
        const char* many;
    } counted[] = {
        {read.parameter_changes, "parameter change", "parameter changes"},
        {read.program_changes, "program change", "program changes"},
        {read.channel_messages, "other channel message", "other channel messages"},
        {read.system_common, "system common message", "system common messages"},
        {read.realtime, "real-time byte", "real-time bytes"},
        {read.line_ends, "CR/LF byte", "CR/LF bytes"},
        {int(read.skipped.size()), "other System Exclusive message",
         "other System Exclusive messages"},
    };
    std::string line;
    for (const auto& c : counted)
        if (c.count > 0)
            line += (line.empty() ? "" : ", ") + std::to_string(c.count) + " " +
                    (c.count == 1 ? c.one : c.many);
    if (line.empty()) return "";
    // The other makers' messages last, each named, so the line ends with their list.
    for (std::size_t k = 0; k < read.skipped.size(); ++k)
        line += (k ? ", " : ": ") + read.skipped[k];
    return path + ": skipped " + line;
}

} // namespace tw
