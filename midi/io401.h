// The MPU-401 at 0x330 (data) and 0x331 (status and command), polled.
#pragma once

#include <cstdint>

namespace tw {

constexpr int MPU_DATA = 0x330;
constexpr int MPU_STAT = 0x331;        // status when read, command when written
constexpr std::uint8_t MPU_DRR = 0x40; // status: the interface cannot accept a byte
constexpr std::uint8_t MPU_DSR = 0x80; // status: no byte is waiting
constexpr std::uint8_t MPU_RESET = 0xFF;
constexpr std::uint8_t MPU_UART = 0x3F;
constexpr std::uint8_t MPU_ACK = 0xFE;
constexpr int POLL_LIMIT = 255; // status reads per wait

std::int16_t putcmd(std::uint8_t command); // 0xFE when acknowledged, -1 otherwise
std::int16_t getdata();                    // next received byte 0..255, -1 on time-out
std::int16_t putdata(std::uint8_t value);  // value when written, -1 on time-out
void initmpu();                            // reset, UART mode, wait for the first byte

} // namespace tw
