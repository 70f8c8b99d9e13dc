// tonewright: the patch library's commands, split, join, show and --version
// run here, with the SQLite library and no other; for anything else (the editor, --help, the
// commands that use the window, MIDI, the sound card or the printer) this
// program becomes tonewright-devices, with the same arguments.
#include "app/tonewright/devices_program.h"
#include "commands/commands.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) fails with EFBIG and is
    // said as any failed write is, instead of ending the program without a
    // word (tonewright-devices, which an exec leaves it ignored in, too).
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty())
        if (const tw::CommandForm* c = tw::command_named(tw::front_commands(), args[0]))
            return tw::run_form(*c, std::vector<std::string>(args.begin() + 1, args.end()));
    // The version whatever the preferences say, as tonewright-devices answers it.
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
        std::fputs("tonewright " TW_VERSION "\n", stdout);
        return 0;
    }
    return tw::become_devices_program(argv);
}
