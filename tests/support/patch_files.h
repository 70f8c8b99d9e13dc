// Patch files and other small files as the tests make and read them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tw::test {

using Bytes = std::vector<std::uint8_t>;

// A patch file as the editor writes it: 0xF0 0x41 0x30 0 0, the sixteen
// sliders, SW1, SW2, 0xF7.
inline Bytes patch_file(const Bytes& sliders, std::uint8_t sw1, std::uint8_t sw2) {
    Bytes b = {0xF0, 0x41, 0x30, 0x00, 0x00};
    for (std::uint8_t v : sliders)
        b.push_back(v);
    b.push_back(sw1);
    b.push_back(sw2);
    b.push_back(0xF7);
    return b;
}

// The same with sliders base .. base + 15.
inline Bytes patch_file(std::uint8_t base, std::uint8_t sw1, std::uint8_t sw2) {
    Bytes sliders;
    for (int k = 0; k < 16; ++k)
        sliders.push_back(std::uint8_t(base + k));
    return patch_file(sliders, sw1, sw2);
}

inline void write_file(const std::filesystem::path& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
}

inline void write_text_file(const std::filesystem::path& name, const std::string& text) {
    write_file(name, Bytes(text.begin(), text.end()));
}

inline Bytes read_file(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

} // namespace tw::test
