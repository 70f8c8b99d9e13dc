// Arbitrary patch files through loading (F9 with its name typed), the main
// loop's taking of the loaded dump (redraw, envelope, patch send), saving it
// again (F10) and printing it (F7). The input is the content of FUZZ.jno.
// Whatever a file holds, the load keeps to mdata's 1000 bytes, and what is
// shown, sent and saved comes from positions 4 to 22 of the file exactly.
#include "display/display.h"
#include "library/library.h"
#include "mainloop/mainloop.h"
#include "panel/panel.h"
#include "tests/fuzz/fuzz_dir.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/support/capture_printer.h"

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
            keyboard_push(std::uint8_t(k));
    });
}

// The byte the loaded buffer holds at `k`: the file's, or what was there
// before (all zero after power-on).
std::uint8_t loaded(const std::uint8_t* file, std::size_t n, std::size_t k) {
    return k < n ? file[k] : 0;
}

void load(const std::uint8_t* file, std::size_t n) {
    type("fuzz\r");
    if (getinst() != 1) violated("an ordinary patch file did not load");
    if (std::strcmp(patchname, "FUZZ") != 0) violated("the typed name is not the patch name");
    for (std::size_t k = 0; k < sizeof mdata; ++k)
        if (mdata[k] != loaded(file, n, k)) violated("mdata differs from the file");
}

// The main loop's turn after a successful F9.
void take_loaded(test::ScriptTransport& t, const std::uint8_t* file, std::size_t n) {
    mdata[2] = 0x30;
    sp = 1;
    fr = 1;
    std::size_t before = t.sent.size();
    take_message();
    check_sends(t.sent, before);
    if (std::strcmp(patchname, "FUZZ") != 0) violated("the loaded name was not kept");
    if (sp != 0 || fr != 0) violated("the loop left sp or fr set after the dump");
    for (int k = 0; k <= 16; ++k)
        if (data[k] != loaded(file, n, std::size_t(k) + 4)) violated("a slider is not the file's");
    if (data[26] != loaded(file, n, 21) || data[27] != loaded(file, n, 22))
        violated("a raw switch byte is not the file's");
    if (ega.visual != 0 || ega.active != 0) violated("the patch screen is not shown");
}

void save_copy(const std::uint8_t* file, std::size_t n) {
    type("copy\r");
    if (writeinst() != 1) violated("saving under a new name failed");
    Bytes saved;
    if (!get_file("COPY.jno", saved)) violated("the saved file is not there");
    if (saved.size() != 24) violated("a saved patch file is not 24 bytes");
    const std::uint8_t head[5] = {0xF0, 0x41, 0x30, 0x00, 0x00};
    if (std::memcmp(saved.data(), head, 5) != 0 || saved[23] != 0xF7)
        violated("a saved patch file has a wrong frame");
    for (std::size_t k = 5; k <= 22; ++k)
        if (saved[k] != loaded(file, n, k)) violated("a saved byte is not the loaded one");
}

void print_listing() {
    test::CapturePrinter capture;
    printer.dest = &capture;
    if (printpatch() != 1) violated("printing to a ready printer failed");
    printer.dest = nullptr;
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
    load(file, n);
    take_loaded(t, file, n);
    check_state();
    save_copy(file, n);
    print_listing();
    check_state();
    if (key_waiting()) violated("a key was left unread");
    return 0;
}
