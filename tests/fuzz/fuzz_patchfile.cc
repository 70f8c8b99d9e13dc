// Arbitrary patch files through loading (F9 with its name typed), the main
// loop's taking of the loaded dump (redraw, envelope, patch send), saving it
// again (F10) and printing it (F7). The input is the content of FUZZ.jno.
// A file loads only when its first System Exclusive message within its first
// 1000 bytes is a whole patch dump or send; then exactly that patch is shown,
// sent and saved. Any other file is refused with the open error and changes
// nothing: the record, the name and the buffer stay as they were.
#include "display/display.h"
#include "library/library.h"
#include "mainloop/mainloop.h"
#include "panel/panel.h"
#include "tests/fuzz/fuzz_dir.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/support/capture_printer.h"
#include "tests/support/pc_reset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace tw;
using namespace tw::fuzz;

// The keys of `text`, typed once the prompt that reads them is open (a
// prompt discards keys typed ahead of it).
void type(const char* text) {
    std::string keys = text;
    headless_host().after(1'000, [keys] {
        for (char k : keys)
            test::pc().keyboard.push(std::uint8_t(k));
    });
}

// The patch that loading must find in the file: its first System Exclusive
// message within its first 1000 bytes, when that is a whole patch dump or
// patch send (24 bytes, 0xF7 last, data bytes between); nullptr otherwise.
const std::uint8_t* expected_patch(const std::uint8_t* file, std::size_t n) {
    const std::size_t limit = std::min<std::size_t>(n, 1000);
    std::size_t at = 0;
    while (at < limit && file[at] != 0xF0)
        ++at;
    if (limit - at < 24) return nullptr;
    const std::uint8_t* m = file + at;
    if ((m[2] != 0x30 && m[2] != 0x31) || m[23] != 0xF7) return nullptr;
    for (std::size_t k = 1; k < 23; ++k)
        if (m[k] >= 0x80) return nullptr;
    return m;
}

// The byte the buffer holds at `k` after the load: the patch's, or what was
// there before (all zero after power-on).
std::uint8_t loaded(const std::uint8_t* patch, std::size_t k) {
    return patch && k < 24 ? patch[k] : 0;
}

void load(const std::uint8_t* patch) {
    type("fuzz\r");
    // A refused file waits for a key after its error message.
    if (!patch) headless_host().after(5'000, [] { test::pc().keyboard.push(' '); });
    if (getinst() != (patch ? 1 : 0)) violated("a file loaded or was refused against the rule");
    if (std::strcmp(patchname, patch ? "FUZZ" : "NO NAME") != 0)
        violated("the patch name is not the loaded one, or not kept after a refusal");
    for (std::size_t k = 0; k < sizeof mdata; ++k)
        if (mdata[k] != loaded(patch, k)) violated("mdata differs from the file's patch");
    if (!patch) {
        if (!test::pc().keyboard.waiting()) violated("the key that ended the error was taken");
        (void)getch();
    }
}

// The main loop's turn after a successful F9.
void take_loaded(test::ScriptTransport& t, const std::uint8_t* patch) {
    mdata[2] = 0x30;
    sp = 1;
    fr = 1;
    std::size_t before = t.sent.size();
    take_message();
    check_sends(t.sent, before);
    if (std::strcmp(patchname, "FUZZ") != 0) violated("the loaded name was not kept");
    if (sp != 0 || fr != 0) violated("the loop left sp or fr set after the dump");
    if (t.sent.size() != before + 1) violated("the loaded patch was not sent");
    for (int k = 0; k <= 16; ++k)
        if (data[k] != loaded(patch, std::size_t(k) + 4)) violated("a slider is not the file's");
    if (data[26] != loaded(patch, 21) || data[27] != loaded(patch, 22))
        violated("a raw switch byte is not the file's");
    if (test::pc().ega.visual != 0 || test::pc().ega.active != 0) violated("the patch screen is not shown");
}

void save_copy(const std::uint8_t* patch) {
    type("copy\r");
    if (writeinst() != 1) violated("saving under a new name failed");
    Bytes saved;
    if (!get_file("COPY.jno", saved)) violated("the saved file is not there");
    if (saved.size() != 24) violated("a saved patch file is not 24 bytes");
    const std::uint8_t head[5] = {0xF0, 0x41, 0x30, 0x00, 0x00};
    if (std::memcmp(saved.data(), head, 5) != 0 || saved[23] != 0xF7)
        violated("a saved patch file has a wrong frame");
    for (std::size_t k = 5; k <= 22; ++k)
        if (saved[k] != loaded(patch, k)) violated("a saved byte is not the loaded one");
}

void print_listing() {
    test::CapturePrinter capture;
    test::pc().printer.dest = &capture;
    if (printpatch() != 1) violated("printing to a ready printer failed");
    test::pc().printer.dest = nullptr;
    if (capture.jobs.size() != 1) violated("printing made no single job");
    const std::string& job = capture.jobs[0];
    bool lfo = job.size() >= 4 && job.compare(job.size() - 4, 4, "LFO\f") == 0;
    bool man = job.size() >= 5 && job.compare(job.size() - 5, 5, "MAN \n") == 0;
    if (!lfo && !man) violated("the listing does not end with the PWM line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* file, std::size_t n) {
    test::ScriptTransport t;
    power_on(&t);
    empty_work_dir();
    put_file("FUZZ.jno", file, n);
    uart_mode();
    setvisualpage(0);
    getpatch();
    const std::uint8_t* patch = expected_patch(file, n);
    load(patch);
    if (patch) take_loaded(t, patch);
    check_state();
    save_copy(patch);
    print_listing();
    check_state();
    if (test::pc().keyboard.waiting()) violated("a key was left unread");
    return 0;
}
