// tonewright-devices, which tonewright becomes for all but the patch library's
// commands and --version: the host options, the devices behind the PC, then
// the editor; or a command.
#include "app/tonewright/library_port.h"
#include "app/tonewright/options.h"
#include "app/tonewright/quit_signals.h"
#include "bank/bank_keeper.h"
#include "commands/bank_recorder.h"
#include "commands/commands.h"
#include "edit/breed_keys.h"
#include "host/audio/keyboard_input.h"
#include "host/audio/voice_output.h"
#include "host/midi/open/midi_open.h"
#include "host/preferences.h"
#include "host/printer/printer_open.h"
#include "host/window/sdl_host.h"
#include "mainloop/mainloop.h"
#include "patchlib/library_recorder.h"
#include "patchlib/patch_library.h"
#include "pc/audition.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "sim/sim_transport.h"
#include "voice/notes.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// libdbus, which SDL opens for the screen saver and input methods, keeps a
// buffer for the life of the process on purpose; the leak checker of a
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

// Lines for standard error from a device opener, in the program's own voice.
void tell(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tonewright:", 0) == 0)
            std::cerr << line << '\n';
        else
            std::cerr << "tonewright: " << line << '\n';
    }
}

int run_on(tw::SdlHost& host, const tw::HostOptions& o) {
    // What the library refused, on standard error and in the title: once a
    // run for each reason. The recorder and the library port write apart, on
    // threads of their own, and meet the same held or full library; the
    // owner hears of it once, whichever met it first. Made
    // before the transports: the recorder's last try, as it ends, may tell.
    std::mutex trouble_mutex;
    std::set<std::string> trouble_said;
    auto library_trouble = [&host, &trouble_mutex, &trouble_said](const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(trouble_mutex);
            if (!trouble_said.insert(line).second) return;
        }
        tell("patch library not written: " + line);
        host.title_note("patch library not written: " + line);
    };
    std::string error;
    tw::BankKeeper bank;
    std::string skipped;
    if (!o.bank.empty()) {
        if (!bank.open(o.bank, error, skipped)) {
            tell(error);
            return 2;
        }
        if (!skipped.empty()) tell(skipped);
    }
    std::unique_ptr<tw::PrinterDestination> printer = tw::open_printer(o.printer, error);
    if (!printer && !error.empty()) {
        tell(error);
        return 2;
    }
    std::string notice;
    std::unique_ptr<tw::MidiTransport> midi =
        tw::open_midi(host, o.midi_in, o.midi_out, error, notice, tw::open_simulation);
    if (!midi) {
        tell(error.empty() ? "cannot open MIDI port '" + o.midi_in + "' (see --list-ports)"
                           : error);
        return 2;
    }
    if (!notice.empty()) tell(notice);
    // The simulated synthesizer sounds through the voice; a MIDI keyboard plays it.
    std::unique_ptr<tw::VoiceOutput> voice;
    tw::KeyboardInput keyboard; // made after the voice: it ends first
    auto* sim = dynamic_cast<tw::SimTransport*>(midi.get());
    if (!o.keyboard.empty() && !sim) {
        tell("--keyboard plays the simulated synthesizer: it needs --midi sim");
        return 2;
    }
    if (!o.keyboard.empty() && !keyboard.open(o.keyboard, error)) {
        tell(error);
        return 2;
    }
    if (sim) {
        // --audio auto: JACK where the MIDI runs over JACK (the keyboard's port).
        voice = std::make_unique<tw::VoiceOutput>(tw::audio_kind(o.audio, keyboard.on_jack()),
                                                  [&host](const std::string& line) {
                                                      tell(line);
                                                      host.title_note(line);
                                                  });
        sim->juno().sound = voice.get();
        keyboard.plays_into(&voice->keyboard());
    }
    tw::BankRecorder* bank_recorder = nullptr;
    if (!o.bank.empty()) {
        auto recorder = std::make_unique<tw::BankRecorder>(std::move(midi), std::move(bank), tell);
        bank_recorder = recorder.get();
        midi = std::move(recorder);
    }
    const std::string& library_path = o.library;
    // In front of the port, as --bank's recorder is: every patch received goes into the library.
    // What it cannot write is said as the editor's own writes are (it keeps
    // it and tries again while the editor runs). The simulated synthesizer's
    // patches (--midi sim, or auto with no interface) go in only when
    // --library asks: trying the simulation leaves the owner's library as it was.
    tw::LibraryRecorder* library_recorder = nullptr;
    if (!o.no_library && (!midi->simulated() || o.library_given)) {
        auto recorder =
            std::make_unique<tw::LibraryRecorder>(std::move(midi), library_path, library_trouble);
        library_recorder = recorder.get();
        midi = std::move(recorder);
    }
    // Behind the PC's library port: F9's and F10's patches, the library screen.
    std::unique_ptr<tw::LibraryPort> library;
    if (!o.no_library) {
        library = std::make_unique<tw::LibraryPort>(library_path, library_trouble);
        if (!library->notice().empty()) tell(library->notice());
    }

    auto pc = std::make_unique<tw::Pc>(host, tw::PcDesc{midi.get(), printer.get(), library.get()});
    tw::voice::Phrase phrase;
    if (!o.audition.empty())
        tw::voice::parse_phrase(o.audition, phrase, error); // checked by parse_options
    tw::audition_phrase(phrase.notes, phrase.hold_ms);
    if (auto amount = tw::parse_vary_amount(o.vary_amount)) tw::set_vary_amount(*amount);
    int status = tw::editor_main();
    pc.reset(); // switched off: the audition's notes end
    // The recorders' last tries, the library's (in front) first, run while
    // the library port gives its waiting changes their last try: a library
    // another program holds costs one wait, not one after the other. A patch
    // received that neither the bank file nor the library could take by now
    // is lost, said on standard error, and the run did not do what it was
    // asked.
    if (library_recorder) library_recorder->end();
    if (bank_recorder) bank_recorder->end();
    library.reset();
    std::size_t lost = library_recorder ? library_recorder->finish() : 0;
    lost += bank_recorder ? bank_recorder->finish() : 0;
    if (lost > 0 && status == 0) status = 1;
    if (voice && std::getenv("TW_TRACE_AUDIO")) std::cerr << voice->trace();
    return status;
}

int run(const tw::HostOptions& o) {
    // The host first: the transports opened on it are served in its waits.
    tw::SdlHost host(tw::SdlScreenOptions{o.scale, o.fullscreen, o.exact_aspect});
    tw::QuitSignals signals(host, [&host] { return host.graphics_started(); });
    int status = run_on(host, o);
    if (host.display_lost()) {
        tell(host.display_lost_reason());
        return 1;
    }
    return status;
}

// The options the preferences file sets, under those of the command line.
tw::HostOptions preferred(const tw::Preferences& p) {
    tw::HostOptions o;
    if (!p.midi.empty()) o.midi_in = p.midi;
    if (!p.printer.empty()) o.printer = p.printer;
    if (p.scale > 0) o.scale = p.scale;
    if (!p.audition.empty()) o.audition = p.audition;
    if (!p.vary_amount.empty()) o.vary_amount = p.vary_amount;
    if (p.exact_aspect_set) o.exact_aspect = p.exact_aspect;
    return o;
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) fails with EFBIG and is
    // said as any failed write is, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // The window is tonewright's to the desktop (its class names the program
    // the desktop entry starts), whatever this file is called.
    ::setenv("SDL_VIDEO_X11_WMCLASS", "tonewright", 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "tonewright", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && tw::is_command(args[0]))
        return tw::run_command(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    tw::Preferences prefs;
    std::string prefs_error;
    const bool prefs_read = tw::read_preferences(prefs, prefs_error);
    tw::OptionsResult parsed = tw::parse_options(args, preferred(prefs));
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << '\n';
        return 2;
    }
    tw::HostOptions& o = parsed.options;
    o.library = tw::PatchLibrary::chosen_path(o.library, prefs.library);
    // The help and the version whatever the preferences say.
    if (o.help) {
        std::cout << tw::usage_text();
        return 0;
    }
    if (o.version) {
        std::cout << "tonewright " TW_VERSION "\n";
        return 0;
    }
    if (!prefs_read) {
        std::cerr << prefs_error << '\n';
        return 2;
    }
    if (o.list_ports) {
        tw::list_midi_ports(std::cout);
        return 0;
    }
    return run(o);
}
