// The Juno-106 messages as the tests build them: a patch dump as the
// synthesizer sends it, a parameter change, and the patch send the editor
// makes of a dump.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

namespace tw::test {

using Bytes = std::vector<std::uint8_t>;

// A patch message as the synthesizer sends one: 0xF0 0x41, `type` (0x30 a
// patch dump, 0x31 a patch send), channel byte 0, the patch number, the
// sixteen sliders and two switch bytes of `body`, 0xF7.
template <class Body>
inline Bytes patch_message(std::uint8_t type, std::uint8_t number, const Body& body) {
    Bytes b = {0xF0, 0x41, type, 0x00, number};
    b.insert(b.end(), std::begin(body), std::end(body));
    b.push_back(0xF7);
    return b;
}

// Patch number, sliders `base` .. `base` + 15 (or all `base` with `same`), SW1, SW2.
inline Bytes dump_message(std::uint8_t number, std::uint8_t base, std::uint8_t sw1,
                          std::uint8_t sw2, bool same = false) {
    Bytes body;
    for (int k = 0; k < 16; ++k)
        body.push_back(std::uint8_t(same ? base : base + k));
    body.push_back(sw1);
    body.push_back(sw2);
    return patch_message(0x30, number, body);
}

// A parameter change on channel `ch` (1..16).
inline Bytes change_message(std::uint8_t number, std::uint8_t value, int ch = 1) {
    return {0xF0, 0x41, 0x32, std::uint8_t(ch - 1), number, value, 0xF7};
}

// The patch send the editor makes of the dump `d` on channel `ch`.
inline Bytes patch_send_of(const Bytes& d, int ch = 1) {
    Bytes s = d;
    s[2] = 0x31;
    s[3] = std::uint8_t(ch - 1);
    s[4] = 0;
    return s;
}

} // namespace tw::test
