// tonewright capture BANK.syx: every patch dump that arrives goes into its
// slot, and the file is written after each new or changed slot.
#include "bank/bank_keeper.h"
#include "commands/capture_library.h"
#include "commands/capture_view.h"
#include "commands/command_midi.h"
#include "commands/commands.h"
#include "commands/library_args.h"

#include <cstdio>
#include <unistd.h>

namespace tw {

namespace {

// 0.2 s in microseconds. capture_command adds it to the current time as the deadline of each wait,
// and looks for the end of input and a lost port after that wait, so a longer tick can delay
// noticing either.
constexpr std::int64_t TICK_US = 200'000; // how often the port's presence is looked at

// What one capture run shares: the bank file, the display, the counts and the library. It is an
// aggregate that capture_command fills in member order, so a member added or moved here must be
// matched in that initialiser.
struct Capture {
    BankKeeper keeper;
    CaptureView view;
    // Changes made in this run only. Slots already in a resumed file are not counted, and a dump
    // that comes again unchanged moves neither number.
    int added = 0, replaced = 0;
    CaptureLibrary library; // every dump into the patch library too

    // One message from the port; false when the file could not be written.
    bool take(const JunoMessage& m, std::string& error) {
        // A dump that cannot be stored still returns true, because false ends the whole capture.
        // The -1 tells the view that no slot was just taken.
        if (m.kind == JunoMessage::bad) {
            view.show(keeper.bank(), -1, "a patch dump that " + m.problem + ": not stored");
            return true;
        }
        if (m.kind == JunoMessage::send) {
            view.show(keeper.bank(), -1,
                      "a manual-mode patch (MANUAL), which has no slot: not stored");
            return true;
        }
        Taken taken = Taken::unchanged;
        // The bank file comes first. When it fails, the dump is not offered to the library and the
        // caller stops with this error.
        if (!keeper.take(m.slot, m.body, taken, error, m.channel)) return false;
        // A library failure is told but does not change the result. It has its own string, so
        // error speaks only of the bank file.
        if (std::string trouble; !library.take(m.slot, m.body, trouble))
            command_tell(CAPTURE,
                         trouble + "; the capture goes on into " + keeper.path() + " only");
        const std::string name = slot_name(m.slot);
        // The comparisons add 1 or 0, so at most one of the two counts grows with a dump.
        added += taken == Taken::added;
        replaced += taken == Taken::replaced;
        view.show(keeper.bank(), m.slot,
                  taken == Taken::added      ? name + " captured"
                  : taken == Taken::replaced ? name + " replaced: it differed from the stored patch"
                                             : name + " again, unchanged");
        return true;
    }

    // The slot count is the whole bank's, the two in brackets are this run's. A file resumed with
    // 30 slots that gains 5 and has 2 replaced ends as 35 slots, 5 new, 2 replaced.
    std::string summary() const {
        return keeper.path() + ": " + count_text(keeper.bank()) + " slots (" +
               std::to_string(added) + " new, " + std::to_string(replaced) + " replaced)";
    }
};

} // namespace

const CommandForm CAPTURE = {
    .name = "capture",
    .operands = "BANK.syx",
    .summary = "store every patch dump in its slot of BANK.syx",
    .usage = "Usage: tonewright capture BANK.syx\n"
             "                          [--midi PORT | --midi-in PORT --midi-out PORT]\n"
             "                          [--library FILE | --no-library]\n"
             "\n"
             "Backs up the Juno-106's memory: press its patch buttons in turn (A11 to B88);\n"
             "every patch dump it sends is stored in its slot of BANK.syx, and the file is\n"
             "written after every new or changed slot, so nothing captured is lost. An\n"
             "existing BANK.syx is taken up where it was left. A dump for a slot that differs\n"
             "from the stored one replaces it and says so; a dump that is not whole is\n"
             "reported and not stored. The dumps keep the MIDI channel they came on, the\n"
             "synthesizer's, which restore then sends on.\n"
             "\n"
             "It ends when all 128 slots are in, on Ctrl+C, SIGTERM or the end of standard\n"
             "input (Ctrl+D), with a summary. On a terminal it shows both banks as grids\n"
             "(# captured, @ the last one); otherwise it prints one line a slot.\n"
             "\n"
             "Every dump also goes into the patch library, with the port and the time, and\n"
             "the capture is kept there as a bank named after BANK.syx and the date\n"
             "(\"juno 2026-12-25\"), unless --no-library is given. A library that cannot\n"
             "be opened or written is said once on standard error, and the capture goes\n"
             "on into BANK.syx alone.\n"
             "\n",
    .status = "0 done, 1 the port went away for good or a write failed (the\n"
              "file keeps every slot written before), 2 bad arguments, port, file (a\n"
              "BANK.syx that cannot be written is found before the first button); the\n"
              "library does not change it.",
    .options = "--midi --library --no-library",
    .run = capture_command,
};

// Whatever fails before the loop, the library aside, returns 2 without a summary. Once the loop is
// reached, every way out of it, ProgramQuit included, goes on to the summary, with status 1 for a
// failed write or a lost port.
int capture_command(const CommandArgs& a) {
    std::string error, skipped;
    Capture c{{}, CaptureView(stdout, isatty(STDOUT_FILENO) == 1, a.files[0]), 0, 0, {}};
    if (!c.keeper.open(a.files[0], error, skipped)) {
        command_tell(CAPTURE, error);
        return 2;
    }
    // The file did open, but something in it was passed over; that is told and the run goes on.
    if (!skipped.empty()) command_tell(CAPTURE, skipped);
    // Before the owner presses a button: a folder that takes no file would
    // otherwise be found out only at the first dump.
    if (!bank_writable(a.files[0], error)) {
        command_tell(CAPTURE, error);
        return 2;
    }
    ConsoleHost host;
    CommandMidi midi(host);
    if (!midi.open(CAPTURE, a)) return 2;
    // The bank file is the backup: a library that cannot be opened or
    // written is said once, and the capture goes on without it.
    if (!a.no_library) {
        // Neither outcome touches the exit status. After a failed open, the calls of library.take
        // do nothing and report success.
        if (!c.library.open(a.library, a.files[0], midi.name(), error))
            command_tell(CAPTURE, error + "; the capture goes on into " + a.files[0] + " only");
        else if (!c.library.notice().empty())
            command_tell(CAPTURE, c.library.notice());
    }
    host.catch_signals();
    host.watch_input(false);
    const int resumed = c.keeper.bank().count();
    c.view.show(c.keeper.bank(), -1,
                resumed ? "resuming " + a.files[0] : "waiting for patch dumps on " + midi.name());
    int status = 0;
    try {
        // A file that already holds every slot never enters the loop: the summary follows at once
        // with status 0.
        while (c.keeper.bank().count() < BANK_SLOTS && status == 0) {
            for (const JunoMessage& m : midi.wait(host.now_us() + TICK_US))
                if (!c.take(m, error)) {
                    command_tell(CAPTURE, error + "; the file keeps the " +
                                              count_text(c.keeper.bank()) +
                                              " slots written before");
                    status = 1;
                    // This leaves only the loop over the messages of one wait; the nonzero status
                    // then ends the outer loop.
                    break;
                }
            host.take_input(); // typed keys mean nothing here
            // The status stays as it is: 0 when input simply ended, 1 when a write had just
            // failed.
            if (host.input_ended()) break;
            // Looked at only while nothing has failed, so a failed write is not followed by a
            // second message about the port.
            if (status == 0 && midi.gone_for_good()) {
                command_tell(CAPTURE, "the MIDI port " + midi.name() + " is gone");
                status = 1;
            }
        }
    } catch (const ProgramQuit&) {
        // Ctrl+C or SIGTERM: everything taken is in the file already.
    }
    std::printf("%s\n", c.summary().c_str());
    return status;
}

} // namespace tw
