/*
 * Plays the same list of steps twice and compares the outcomes: once in this process on the
 * headless PC (the twin), once with the real editor, junosim and an X display. run_journey runs
 * the whole twin first, which records the page, the count of sent messages and the printed text
 * after each step. It then performs the steps one by one on the real programs, and matches polls
 * until they agree with the record. A step that reads the clock has the twin run again for the
 * second that fits. The twin uses state of the whole process (the PC, the headless host, the
 * working directory), so two runs must not overlap.
 */
#include "tests/support/e2e_journey.h"

#include "app/tonewright/library_port.h"
#include "core/state.h"
#include "mainloop/mainloop.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "pc/safe_write.h"
#include "sim/junosim_session.h"
#include "tests/support/capture_printer.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tw::test {

namespace {

constexpr std::int64_t STEP_US = 3'000'000;     // the twin's steps, on its virtual clock
constexpr std::int64_t SNAPSHOT_US = 2'500'000; // a step's outcome, long after its last byte
// At this gap the 125th key of a step falls 2.48 s into it, just before the snapshot at 2.5 s. A
// longer step would have keys due at or after its own snapshot, so raise STEP_US and SNAPSHOT_US
// together if one is needed.
constexpr std::int64_t KEY_GAP_US = 20'000;     // keys of one step, as xdotool types them
constexpr Millis STEP_TIMEOUT = 15s;            // the real editor's time to match a step
constexpr Millis SETTLE = 300ms;                // and how long the match must then hold
constexpr const char* VIRTUAL_PORT = "JUNOSIM"; // junosim --virtual's port, by name
constexpr const char* LIBRARY_FILE =
    "library.sqlite"; // JourneyOptions::library's, in each directory

// Called for the twin's directory and for the real editor's, so both start from the same bytes.
// Binary mode writes them unchanged.
void write_files(const std::string& dir, const JourneyOptions& o) {
    for (const auto& [name, bytes] : o.files) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// junosim's line in the twin: what the editor sends is also taken in by the
// synthesizer model, as the real junosim does.
struct TwinLine : ScriptTransport {
    // Not owned. It is null until run_twin has made the session, because the line must exist
    // before reset_pc is called; what is sent before then is recorded but not passed on.
    JunosimSession* session = nullptr;
    void send(const std::uint8_t* msg, std::size_t n) override {
        ScriptTransport::send(msg, n);
        if (session) session->received(msg, n);
    }
};

// An extended key pushes two codes, the 0 first and then the scan code; the order matters to
// whoever reads the keyboard.
void push_pc_key(const std::string& keysym) {
    for (std::uint8_t code : pc_codes(keysym))
        test::pc().keyboard.push(code);
}

// The twin's steps on the headless clock: step k at (k + 1) steps, its
// outcome taken half a second before the next.
void schedule_twin(const std::vector<Step>& steps, const std::map<std::size_t, long>& clocks,
                   JunosimSession& session, TwinLine& line, CapturePrinter& printer_capture,
                   TwinRun& run) {
    // Sized before anything is scheduled, because the snapshots write to run.after[k] by index. A
    // step the twin never reaches keeps an empty state.
    run.after.resize(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // With three steps they begin at 3, 6 and 9 s, their snapshots come at 5.5, 8.5 and 11.5
        // s, and the keys that end the program follow from 12 s.
        std::int64_t t = std::int64_t(k + 1) * STEP_US;
        const Step& s = steps[k];
        // These callbacks run later, inside editor_main. The steps, session, line, printer and run
        // are held by reference and must live until it returns; `clocks` is copied, so later
        // changes to the caller's map do not reach a run already scheduled.
        headless_host().at(t, [&session, &s, k, clocks] {
            // A step without an entry leaves the clock at the time set before it.
            if (clocks.count(k)) test::pc().clock.fixed_time = clocks.at(k);
            if (!s.junosim.empty()) session.run(s.junosim);
        });
        for (std::size_t i = 0; i < s.keys.size(); ++i)
            headless_host().at(t + std::int64_t(i) * KEY_GAP_US,
                               [key = s.keys[i]] { push_pc_key(key); });
        headless_host().at(t + SNAPSHOT_US, [&run, &line, &printer_capture, k] {
            // The page taken is the visible one, as that is what the real editor's picture shows.
            // `sent` is a running total and `printed` the whole printout so far, unfinished job
            // included, so each state describes everything up to this step and not just the step's
            // own share.
            TwinState& st = run.after[k];
            const std::uint8_t* p = &test::pc().ega.page[test::pc().ega.visual][0][0];
            st.page.assign(p, p + Ega::width * Ega::height);
            st.sent = line.sent.size();
            for (const std::string& job : printer_capture.jobs)
                st.printed += job;
            st.printed += printer_capture.current;
        });
    }
    // The end: ESC leaves a prompt the journey may have left open, F1 the loop.
    std::int64_t end = std::int64_t(steps.size() + 1) * STEP_US;
    headless_host().at(end, [] { push_pc_key("Escape"); });
    headless_host().at(end + KEY_GAP_US, [] { push_pc_key("F1"); });
}

} // namespace

// Each call starts from a reset PC and a new directory and plays the journey from its beginning,
// which lets twin_for_the_clock repeat it with other seconds. Trouble is returned in run.error and
// not raised as a test failure, so the caller decides what to do.
TwinRun run_twin(const std::vector<Step>& steps, const JourneyOptions& o,
                 const std::map<std::size_t, long>& clocks) {
    TwinRun run;
    TempDir dir("tw-twin");
    write_files(dir.path(), o);
    // The real editor is likewise started in the directory that holds its files. The old working
    // directory is put back before `dir` goes out of scope.
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    TwinLine line;
    CapturePrinter printer_capture;
    printer_capture.steady_status = o.file_printer ? lpt_ready : lpt_offline;
    std::unique_ptr<LibraryPort> library;
    if (o.library) {
        const std::string path = dir.path() + "/" + LIBRARY_FILE;
        // The callback gets the path before LibraryPort opens it. start_real calls it again with a
        // path of its own, so the twin and the real editor work on separate libraries.
        o.library(path);
        library = std::make_unique<LibraryPort>(path);
    }
    tw::test::reset_pc(&line, &printer_capture, library.get());

    std::int64_t line_free = 0; // when junosim's line can take the next byte
    JunosimIo io;
    io.send = [&](const MidiBytes& b, bool paced) {
        // A message starts now or when the line is free, whichever is later, so messages sent in
        // quick succession queue up instead of overlapping. A paced one holds the line for one
        // byte time after the time paced returns; an unpaced one arrives whole at t and takes no
        // line time.
        std::int64_t t = std::max(headless_host().now_us(), line_free);
        if (paced) {
            line_free = line.paced(t, b) + WIRE_BYTE_US;
        } else {
            line.at(t, b);
            line_free = t;
        }
    };
    io.sleep = [&](std::int64_t us) {
        // Nothing waits here: the sleep just moves the moment from which the next message may
        // start. With the clock at 5000, the line free at 7000 and a sleep of 1000, that is 8000.
        line_free = std::max(headless_host().now_us(), line_free) + us;
    };
    io.hangup = [](std::int64_t) { return std::string(); };
    JunosimSession session(io);
    line.session = &session;
    schedule_twin(steps, clocks, session, line, printer_capture, run);

    try {
        // The scheduled steps, snapshots and final keys all take place during this call, which
        // returns once F1 has ended the loop.
        int status = editor_main();
        if (status != 0) run.error = "the twin ended with status " + std::to_string(status);
    } catch (const HeadlessStall& e) {
        // A stall is caught and turned into text, so the clean-up below still happens.
        run.error = std::string("the twin stalled: ") + e.what();
    }
    run.sent = line.sent;
    // The PC outlives this function, while the line and the printer are locals of it. It must let
    // go of both before they are destroyed, or the next use of the PC would follow dangling
    // pointers.
    test::pc().printer.dest = nullptr;
    test::pc().mpu.connect(nullptr);
    line.session = nullptr;
    std::filesystem::current_path(home);
    return run;
}

namespace {

// The keysyms the journeys type that are neither F1 to F10 nor one
// character: those of a character code, and those of an extended key (a
// scan code after 0).
const std::pair<const char*, std::uint8_t> character_keys[] = {{"Return", KEY_ENTER},
                                                               {"Escape", KEY_ESC},
                                                               {"BackSpace", KEY_BACKSPACE},
                                                               {"space", ' '},
                                                               {"minus", '-'},
                                                               {"period", '.'},
                                                               {"underscore", '_'},
                                                               {"slash", '/'},
                                                               {"ctrl+h", KEY_BACKSPACE},
                                                               {"ctrl+bracketleft", KEY_ESC}};
const std::pair<const char*, std::uint8_t> extended_keys[] = {
    {"F11", SCAN_F11},           {"F12", SCAN_F12},       {"shift+F12", SCAN_SHIFT_F12},
    {"shift+F2", SCAN_SHIFT_F2}, {"Up", SCAN_UP},         {"Down", SCAN_DOWN},
    {"Left", SCAN_LEFT},         {"Right", SCAN_RIGHT},   {"Home", SCAN_HOME},
    {"End", SCAN_END},           {"Prior", SCAN_PAGE_UP}, {"Next", SCAN_PAGE_DOWN},
    {"Insert", SCAN_INSERT}};

} // namespace

// The F keys are tried first, then the two tables of names, and last a single character, which
// stands for its own code. "F" alone is too short for the first rule and is taken as a letter.
std::vector<std::uint8_t> pc_codes(const std::string& keysym) {
    if (keysym.size() >= 2 && keysym[0] == 'F' &&
        std::isdigit(static_cast<unsigned char>(keysym[1]))) {
        // "F5" gives n = 5 and the scan code SCAN_F1 + 4. "F11" and "F12" fall outside the range
        // and are found in extended_keys further down.
        int n = std::stoi(keysym.substr(1));
        if (n >= 1 && n <= 10) return {KEY_EXTENDED, std::uint8_t(SCAN_F1 + n - 1)};
    }
    for (const auto& [name, code] : character_keys)
        if (keysym == name) return {code};
    for (const auto& [name, scan] : extended_keys)
        if (keysym == name) return {KEY_EXTENDED, scan};
    if (keysym.size() == 1) return {std::uint8_t(keysym[0])};
    // Marks the test as failed but does not stop it; the empty result then pushes no key at all.
    ADD_FAILURE() << "no PC key for the keysym " << keysym;
    return {};
}

// The space alone is given a keysym name. Other characters go through as names of one character,
// which pc_codes turns into their own codes.
std::vector<std::string> typed(const std::string& text) {
    std::vector<std::string> keys;
    for (char ch : text)
        keys.push_back(ch == ' ' ? "space" : std::string(1, ch));
    return keys;
}

// Joins what the junosims received in the order they were started. The twin has one unbroken list
// of sent messages, so a restart in the middle of a journey must not begin a new list here.
std::vector<MidiMessage> JourneyRun::received() const {
    std::vector<MidiMessage> all;
    for (const auto& s : synths) {
        std::vector<MidiMessage> got = s->received();
        all.insert(all.end(), got.begin(), got.end());
    }
    return all;
}

std::string JourneyRun::synth_errors() const {
    std::string all;
    for (const auto& s : synths)
        all += s->errors();
    return all;
}

::testing::AssertionResult JourneyRun::restart_junosim(bool virtual_port) {
    if (!synths.empty()) {
        // The end of its commands ends it; what it received stays readable.
        junosim().child().close_stdin();
        junosim().child().wait_exit(5s);
    }
    // The ended junosim stays in `synths`, since received() still reads its file. The new one's
    // files are numbered by the new size: the first restart writes junosim2.out and leaves
    // junosim.out from start_real alone.
    synths.push_back(std::make_unique<Junosim>());
    std::string error;
    if (!junosim().start(dir.path(), "junosim" + std::to_string(synths.size()),
                         virtual_port ? "--virtual" : "--pty", "", env, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

std::function<::testing::AssertionResult(JourneyRun&)> title_says(std::string part, bool present) {
    // The check runs long after title_says has returned, so `part` and `present` are copied into
    // it. It polls because the title may change some time after the step; with `present` false it
    // waits for the text to disappear.
    return [part, present](JourneyRun& run) -> ::testing::AssertionResult {
        std::string title;
        bool ok = poll_until(
            [&] {
                title = run.editor.title();
                return (title.find(part) != std::string::npos) == present;
            },
            STEP_TIMEOUT, 50ms);
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window title reads '" << title << "', which "
               << (present ? "does not say" : "still says") << " '" << part << "'";
    };
}

namespace {

::testing::AssertionResult start_real(JourneyRun& run, const JourneyOptions& o) {
    // The order matters: the editor needs the display to open its window, the files in its
    // directory, and junosim's port for its arguments, so it is started last.
    std::string error;
    if (!run.display.start(error)) return ::testing::AssertionFailure() << error;
    write_files(run.dir.path(), o);
    run.env = o.env;
    std::string link = o.junosim_link ? run.dir / "juno-line" : std::string();
    run.synths.push_back(std::make_unique<Junosim>());
    if (!run.junosim().start(run.dir.path(), "junosim", o.virtual_port ? "--virtual" : "--pty",
                             link, o.env, error))
        return ::testing::AssertionFailure() << error;
    // A pseudo-terminal's path is known once junosim has printed it, so it is read from port();
    // the virtual port has a fixed name.
    std::string port = o.virtual_port ? VIRTUAL_PORT : "raw:" + run.junosim().port();
    run.printer_path = run.dir / "printout.txt";
    // file_printer takes precedence over a printer named in the options; with neither the editor
    // gets "none", which goes with the offline printer of the twin.
    std::string printer = o.file_printer      ? "file:" + run.printer_path
                          : o.printer.empty() ? std::string("none")
                                              : o.printer;
    std::vector<std::string> args = {"--midi", port, "--printer", printer};
    if (o.library) {
        const std::string path = run.dir / LIBRARY_FILE;
        o.library(path);
        args.insert(args.end(), {"--library", path});
    }
    args.insert(args.end(), o.editor_args.begin(), o.editor_args.end());
    if (!run.editor.start(run.display.name(), run.dir.path(), args, o.env, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

// Waits for the start of a second, so that a command reading the clock right
// away reads the second returned.
long start_of_second() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto into = duration_cast<milliseconds>(now.time_since_epoch()) % 1000;
    // At 400 ms into a second this sleeps 610 ms and wakes 10 ms into the next one. At up to 300
    // ms it goes on at once, which leaves some 700 ms for the key to reach the editor within the
    // same second.
    if (into > 300ms) std::this_thread::sleep_for(1010ms - into);
    return long(std::time(nullptr));
}

// The twin of a step that read the clock: the real editor read it in the
// second the step began or, on a machine slow to deliver the key, a later
// one; the right one is that whose sending the synthesizer received.
TwinRun twin_for_the_clock(JourneyRun& run, const std::vector<Step>& steps, const JourneyOptions& o,
                           std::map<std::size_t, long>& clocks, std::size_t k, long second) {
    clocks[k] = second;
    TwinRun twin = run_twin(steps, o, clocks);
    if (!twin.error.empty()) return twin;
    // The first run tells how many messages are due by the end of this step; that count then
    // serves for each second tried.
    std::size_t want = twin.after[k].sent;
    // The result is not needed: if too few messages arrive in time, the size test in the loop
    // fails for each second, the first twin is returned, and matches reports the difference.
    poll_until([&] { return run.received().size() >= want; }, STEP_TIMEOUT);
    std::vector<MidiMessage> got = run.received();
    for (long s = second; s <= second + 2; ++s) {
        // `clocks` is the caller's map. On a match it keeps the second found, so that the twin
        // runs of later clock steps replay this step with the right time; without a match the
        // first second is put back.
        clocks[k] = s;
        TwinRun t = s == second ? twin : run_twin(steps, o, clocks);
        if (t.error.empty() && got.size() >= want &&
            std::equal(t.sent.begin(), t.sent.begin() + long(want), got.begin()))
            return t;
    }
    clocks[k] = second;
    return twin; // the comparison that follows says what differs
}

void act(JourneyRun& run, const Step& s) {
    if (!s.junosim.empty()) run.junosim().command(s.junosim);
    if (!s.keys.empty()) run.editor.keys(s.keys);
    // The twin does not carry out real_only. Whatever it does to the real programs must leave
    // screen, messages and printout as the twin has them for this step.
    if (s.real_only) s.real_only(run);
}

// Polls until the real programs show, have sent and have printed what the twin
// did after this step.
::testing::AssertionResult matches(JourneyRun& run, const TwinRun& twin, std::size_t k) {
    const TwinState& want = twin.after[k];
    // twin.sent covers the whole journey, later steps included. The prefix of want.sent messages
    // is what must have arrived by the end of this step.
    std::vector<MidiMessage> want_sent(twin.sent.begin(), twin.sent.begin() + long(want.sent));
    // Declared outside the poll so that the differences seen in its last round are still there for
    // the failure message.
    std::string screen = "no picture yet", line, printed;
    // A match must hold for a while: the editor may still be busy with the
    // step and pass through the wanted state on its way to another.
    std::optional<std::chrono::steady_clock::time_point> matched_at;
    bool ok = poll_until(
        [&] {
            Page got;
            std::string error;
            screen = run.editor.screenshot(got, error) ? page_difference(want.page, got) : error;
            std::vector<MidiMessage> received = run.received();
            line.clear();
            // The full lists are compared, so a message too many or in the wrong place counts as a
            // mismatch just as a missing one does.
            if (received != want_sent) {
                line = "junosim received " + std::to_string(received.size()) +
                       " message(s), the twin sent " + std::to_string(want_sent.size());
                for (const MidiMessage& m : received)
                    line += "\n  got  " + hex(m);
                for (const MidiMessage& m : want_sent)
                    line += "\n  want " + hex(m);
            }
            printed.clear();
            if (read_file_text(run.printer_path) != want.printed)
                printed = "the printout differs:\n" + read_file_text(run.printer_path) +
                          "\n--- the twin printed:\n" + want.printed;
            if (!screen.empty() || !line.empty() || !printed.empty()) {
                matched_at.reset();
                return false;
            }
            auto now = std::chrono::steady_clock::now();
            if (!matched_at) matched_at = now;
            // On the first match the difference is zero, so a single good picture is never enough;
            // a later round must match too, with no mismatch in between.
            return now - *matched_at >= SETTLE;
        },
        STEP_TIMEOUT, 100ms);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (screen.empty() ? "" : "the screen differs from the twin's: " + screen + "\n") << line
           << printed << "\nthe editor's standard error:\n"
           << run.editor.errors() << "junosim's standard error:\n"
           << run.synth_errors();
}

// With TW_E2E_PICTURES set to a directory, the picture of every step is kept
// there (TEST-STEP.png), to be looked at by eye.
void keep_picture(JourneyRun& run, std::size_t k) {
    const char* dir = std::getenv("TW_E2E_PICTURES");
    if (!dir || !*dir) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Names of parameterized tests contain slashes, which would be taken for directories in the
    // path.
    for (char& ch : name)
        if (ch == '/') ch = '_';
    char step[32];
    // Step 3 of a test becomes SUITE.TEST-03.png; the two digits keep the files in step order up
    // to 99. A picture that cannot be taken does not fail the test, as the result is not looked
    // at.
    std::snprintf(step, sizeof step, "-%02zu.png", k);
    Page page;
    std::string error;
    run.editor.screenshot(page, error, std::string(dir) + "/" + name + step);
}

// Triggers the ending, waits for the process, then judges its exit status and standard error. It
// returns void because the ASSERT_ macros leave the function with a plain return.
void end_program(JourneyRun& run, Ending ending) {
    std::string error;
    switch (ending) {
    case Ending::f1:
        run.editor.keys({"F1"});
        break;
    case Ending::close_button:
        ASSERT_TRUE(press_close_button(run.display.name(), run.editor.window(), error)) << error;
        break;
    case Ending::sigterm:
        run.editor.child().signal(SIGTERM);
        break;
    case Ending::sighup:
        run.editor.child().signal(SIGHUP);
        break;
    case Ending::sigquit:
        run.editor.child().signal(SIGQUIT);
        break;
    case Ending::display_lost:
        run.display.stop();
        break;
    }
    std::optional<int> status = run.editor.child().wait_exit(10s);
    ASSERT_TRUE(status.has_value()) << "the editor did not end";
    // Losing the display is the one ending that counts as an error: status 1 and exactly one line
    // on standard error, which must name both the lost connection and the reset. The window is not
    // checked, as there is no display left to ask.
    if (ending == Ending::display_lost) {
        // The line is written after the exit sequence (the interface reset).
        std::string err = without_alsa_noise(run.editor.errors());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
            << "the editor ended with " << describe_status(*status) << "; standard error:\n"
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("connection to the X display"), std::string::npos) << err;
        EXPECT_NE(err.find("MIDI interface was reset"), std::string::npos) << err;
        return;
    }
    // The signals belong here too: the editor has to catch them and exit with 0. A process killed
    // by the signal itself makes WIFEXITED false and fails.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the editor ended with " << describe_status(*status) << "; standard error:\n"
        << run.editor.errors();
    EXPECT_TRUE(poll_until([&] { return run.editor.window_gone(); }, 5s))
        << "the window is still there";
    EXPECT_EQ(without_alsa_noise(run.editor.errors()), "")
        << "the editor complained on standard error";
}

} // namespace

// The ALSA library's own complaints when the machine has no sound card (the
// first beep opens the audio device); everything else the editor writes on
// standard error is a complaint of its own.
std::string without_alsa_noise(const std::string& text) {
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("ALSA lib ", 0) != 0) kept += line + "\n";
    return kept;
}

void run_journey(const std::vector<Step>& journey, const JourneyOptions& o) {
    // A step without keys is put in front so that the intro screen is compared before anything is
    // pressed. Step numbers in traces, `clocks` and picture names therefore count it as 0, and the
    // caller's first step is 1.
    std::vector<Step> steps = {keys("the intro screen", {})};
    steps.insert(steps.end(), journey.begin(), journey.end());
    std::map<std::size_t, long> clocks;
    // The twin goes first, so a journey it cannot finish fails before a real program is started.
    TwinRun twin = run_twin(steps, o, clocks);
    ASSERT_EQ(twin.error, "");

    JourneyRun run;
    ASSERT_TRUE(start_real(run, o));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        SCOPED_TRACE("step " + std::to_string(k) + ": " + s.label);
        // Must come before act, so that the editor reads its clock in the second noted here or
        // soon after.
        long second = s.reads_clock ? start_of_second() : 0;
        act(run, s);
        if (s.reads_clock) {
            // Replaces the whole twin, because the earlier run did not have this step's time. Its
            // states for the later steps then follow from that time as well.
            twin = twin_for_the_clock(run, steps, o, clocks, k, second);
            ASSERT_EQ(twin.error, "");
        }
        ASSERT_TRUE(matches(run, twin, k));
        keep_picture(run, k);
        // Runs once the step has matched and settled, so a check sees the real programs in the
        // state the twin predicts.
        if (s.check) {
            ASSERT_TRUE(s.check(run));
        }
    }
    // The exit itself must send no messages, so the count taken here has to be the same once the
    // editor is gone.
    std::size_t sent_before_end = run.received().size();
    end_program(run, o.ending);
    EXPECT_EQ(run.received().size(), sent_before_end) << "something was sent at the end";
}

void run_port_away_and_back(JourneyOptions o, const std::string& through, Step away, Step back) {
    o.virtual_port = true;
    Step start = keys("start", {"space"});
    start.check = title_says("TONEWRIGHT - JUNOSIM");
    // Each check holds the journey until the title shows the change. Without the second one, the
    // next dump could be sent before the editor has the port again. A check the caller has set on
    // `away` or `back` is replaced.
    away.check = title_says("(MIDI disconnected)");
    back.check = title_says("(MIDI disconnected)", false);
    run_journey({start, synth("patch button A11 " + through, "patch A11"),
                 keys("F6 sends it back " + through, {"F6"}), away, back,
                 synth("dumps are taken again", "patch A12"),
                 keys("and F6 reaches the synthesizer", {"F6"})},
                o);
}

} // namespace tw::test
