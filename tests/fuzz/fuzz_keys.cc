// Arbitrary key sequences through the main loop's commands and everything
// they open: the save and load prompts, the overwrite question, the error
// waits, the listing, the printer prompt. The directory holds a few patch
// files (one read-only, one long, one in other letter case, a directory
// named like a patch file); the printer is a capture.
// Input: one byte for the printer (bits 0-1: ready; never ready; ready from
// the third status read; refusing its first job), then the keys, typed 1 ms
// apart: 0x00 and the next byte is an extended key with that scan code,
// 0x01 to 0x0A are F1 to F10, every other byte is that ordinary key.
// Nothing may be lost: after every input each patch file is either as it was
// or a whole 24-byte patch, and no other file (a temporary) is left.
#include "bank/patch_file_name.h"
#include "display/display.h"
#include "tests/fuzz/fuzz_dir.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/support/capture_printer.h"
#include "tests/support/pc_reset.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace tw;
using namespace tw::fuzz;

constexpr int MAX_TURNS = 2000;
constexpr std::int64_t KEY_GAP_US = 1'000;

const Bytes piano = {0xF0, 0x41, 0x30, 0x00, 0x00, 20, 0,  0,  40, 0,    87,   20,
                     60,   0,    64,   100,  10,   50, 80, 40, 30, 0x59, 0x0C, 0xF7};

Bytes bank() {
    Bytes b;
    for (int k = 0; k < 60; ++k)
        b.insert(b.end(), piano.begin(), piano.end());
    return b;
}

// The files each input starts with, and their content.
const std::map<std::string, Bytes>& fixtures() {
    static const std::map<std::string, Bytes> f = {
        {"PIANO1.jno", piano},
        {"BANK.jno", bank()},
        {"Strings.JNO", Bytes(piano.begin(), piano.begin() + 10)},
        {"LOCKED.jno", piano},
        {"notes.txt", Bytes{'h', 'i', '\n'}},
    };
    return f;
}

void make_fixtures() {
    empty_work_dir();
    for (const auto& [name, bytes] : fixtures())
        put_file(name.c_str(), bytes.data(), bytes.size());
    chmod("LOCKED.jno", 0444);
    mkdir("DIR.jno", 0755);
}

bool is_patch_file(const Bytes& b) {
    return b.size() == 24 && b[0] == 0xF0 && b[1] == 0x41 && b[2] == 0x30 && b[3] == 0 &&
           b[4] == 0 && b[23] == 0xF7;
}

bool ends_with(const std::string& s, const char* tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Every file left is a fixture as it was or a whole patch file saved under a
// name the save prompt can produce; the read-only file was never replaced.
void check_directory() {
    DIR* d = opendir(".");
    if (!d) violated("the working directory cannot be read");
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name == "DIR.jno") continue;
        Bytes now;
        if (!get_file(name.c_str(), now)) violated("a file in the directory cannot be read");
        auto f = fixtures().find(name);
        if (name == "LOCKED.jno" && now != piano) violated("the read-only patch file changed");
        if (f != fixtures().end() && now == f->second) continue;
        if (!is_patch_file_name(name)) violated("a file other than a patch file was left");
        if (!is_patch_file(now)) violated("a patch file is not a whole 24-byte patch");
    }
    closedir(d);
}

void check_printed(const test::CapturePrinter& capture) {
    for (const std::string& job : capture.jobs) {
        if (job.rfind("             JUNO 106 PATCH PARAMATER LISTING\n\n", 0) != 0)
            violated("a listing without its heading");
        if (!ends_with(job, "LFO\f") && !ends_with(job, "MAN \n"))
            violated("a listing without its PWM line at the end");
    }
}

void setup_printer(test::CapturePrinter& capture, std::uint8_t mode) {
    switch (mode & 3) {
    case 0:
        break;
    case 1:
        capture.steady_status = lpt_offline;
        break;
    case 2:
        capture.status_script = {lpt_offline, lpt_absent};
        break;
    default:
        capture.refuse_end_jobs = 1;
        break;
    }
    test::pc().printer.dest = &capture;
}

// The keys of the input, one every millisecond on the headless clock, so
// that each arrives while the program is waiting (a prompt discards keys
// typed before it opened, as the PC did).
void schedule_keys(const std::uint8_t* bytes, std::size_t n) {
    std::int64_t at = KEY_GAP_US;
    for (std::size_t k = 0; k < n; ++k, at += KEY_GAP_US) {
        std::uint8_t b = bytes[k];
        if (b == 0 && k + 1 < n) {
            std::uint8_t scan = bytes[++k];
            headless_host().at(at, [scan] { test::pc().keyboard.push_extended(scan); });
        } else if (b >= 1 && b <= 10) {
            headless_host().at(at, [b] { test::pc().keyboard.push_extended(std::uint8_t(SCAN_F1 - 1 + b)); });
        } else {
            headless_host().at(at, [b] { test::pc().keyboard.push(b); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return 0;
    test::ScriptTransport t;
    power_on(&t);
    make_fixtures();
    test::CapturePrinter capture;
    setup_printer(capture, bytes[0]);
    schedule_keys(bytes + 1, n - 1);
    try {
        uart_mode();
        setvisualpage(0);
        getpatch();
        run_turns(t, MAX_TURNS);
    } catch (const HeadlessStall&) {
        // The keys are used up while the program waits for the next one.
        // Notes Shift+F6 struck were released before that wait: it had their deadline.
        if (audition_sounding()) violated("a note of the audition left sounding");
    }
    test::pc().printer.dest = nullptr;
    check_state();
    check_directory();
    check_printed(capture);
    return 0;
}
