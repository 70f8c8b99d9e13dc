/*
 * Runs junosim and the editor as child processes for end-to-end tests and reads back what they
 * did. Each start fills in ChildOptions, launches the child and waits for a sign of life: a first
 * output line from junosim, a window on the display from the editor. From then on junosim is
 * observed through its output file, parsed as lines of hex bytes, and the editor through the PNG
 * files it saves when Print is pressed. The remaining functions turn pages and messages into text
 * that a failing test can print.
 */
#include "tests/support/e2e_editor.h"

#include "pc/ega.h"
#include "sim/hex_line.h"
#include "tests/support/png_reader.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace tw::test {

namespace {

// Gives bare names, without the directory. A directory that cannot be opened gives an empty set,
// just like one without pictures. screenshot compares such a set from before the key press with
// later ones to find the new file.
std::set<std::string> pictures_in(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.rfind("tonewright-", 0) == 0 && n.size() > 4 &&
            n.compare(n.size() - 4, 4, ".png") == 0)
            names.insert(n);
    }
    closedir(d);
    return names;
}

} // namespace

bool Junosim::start(const std::string& dir, const std::string& stem, const std::string& mode,
                    const std::string& link,
                    const std::vector<std::pair<std::string, std::string>>& env,
                    std::string& error) {
    ChildOptions o;
    o.argv = {junosim_program()}; // it serves until its standard input ends
    // "--port PORT", "--raw PATH": the option and the rest, which may hold spaces.
    std::size_t space = mode.find(' ');
    // Without a space, find gives npos and substr takes all of `mode`, so "--pty" stays one
    // argument. "--raw /tmp/a b" becomes "--raw" and "/tmp/a b".
    o.argv.push_back(mode.substr(0, space));
    if (space != std::string::npos) o.argv.push_back(mode.substr(space + 1));
    if (!link.empty()) o.argv.insert(o.argv.end(), {"--link", link});
    o.argv.insert(o.argv.end(), {"--audio", audio});
    o.env = env;
    o.env.push_back(quiet_leak_report());
    o.cwd = dir;
    o.stdin_pipe = true;
    o.out_path = out_path_ = dir + "/" + stem + ".out";
    o.err_path = dir + "/" + stem + ".err";
    if (!child_.start(o, error)) return false;
    // The wait also ends when the child exits, so that a failed start is reported at once and not
    // after ten seconds. The newline is therefore tested again below to tell the two cases apart.
    bool up = poll_until(
        [this] { return child_.out().find('\n') != std::string::npos || !child_.running(); }, 10s);
    std::string out = child_.out();
    if (!up || out.find('\n') == std::string::npos) {
        error = "junosim did not start: " + child_.err();
        return false;
    }
    port_ = out.substr(0, out.find('\n'));
    return true;
}

Junosim::~Junosim() {
    child_.close_stdin();
    if (child_.wait_exit(5s)) return;
    child_.signal(SIGTERM);
    child_.wait_exit(2s);
}

// The file is read afresh on each call and stays readable after junosim has ended. Its first line
// is the port name, so parsing begins behind it; lines such as "panel ..." are dropped by
// parse_hex_lines because their first word is not two characters long.
std::vector<MidiMessage> Junosim::received() const {
    std::string out = read_file_text(out_path_);
    std::size_t first = out.find('\n');
    return first == std::string::npos ? std::vector<MidiMessage>{}
                                      : parse_hex_lines(out.substr(first + 1));
}

std::vector<std::uint8_t> Junosim::last_panel() const {
    std::string out = read_file_text(out_path_);
    std::size_t at = out.rfind("\npanel ");
    if (at == std::string::npos) return {};
    std::size_t end = out.find('\n', at + 1);
    if (end == std::string::npos) return {}; // still being written
    // "\npanel " is seven characters, hence at + 7. The length end - at - 6 takes in the closing
    // newline, without which parse_hex_lines would treat the line as unfinished and drop it.
    std::vector<MidiMessage> bytes = parse_hex_lines(out.substr(at + 7, end - at - 6));
    return bytes.empty() ? std::vector<std::uint8_t>{} : bytes[0];
}

bool WindowEditor::start(const std::string& display, const std::string& cwd,
                         const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         std::string& error) {
    display_ = display;
    cwd_ = cwd;
    ChildOptions o;
    o.argv = {tonewright_program()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = cwd;
    o.env = env;
    o.env.emplace_back("DISPLAY", display);
    o.env.push_back(quiet_leak_report());
    o.out_path = cwd + "/tonewright.out";
    o.err_path = cwd + "/tonewright.err";
    if (!child_.start(o, error)) return false;
    // The window is looked up by the child's process id, so another window on the same display is
    // not taken for the editor's.
    std::optional<WindowId> w = find_window(display, child_.pid(), 15s);
    if (!w) {
        error = "no window appeared; the editor " +
                (child_.running() ? std::string("is still running")
                                  : describe_status(*child_.wait_exit(0ms))) +
                "; its standard error: " + child_.err();
        return false;
    }
    window_ = *w;
    return true;
}

bool WindowEditor::screenshot(Page& page, std::string& error, const std::string& keep_as) {
    std::set<std::string> before = pictures_in(cwd_);
    // The picture's file is made (empty) before it is written: it is whole
    // once the editor says it saved it.
    auto said = [&] {
        const std::string err = child_.err();
        std::size_t n = 0;
        for (const char* line : {"tonewright: screen saved as ", "tonewright: screen not saved"})
            for (std::size_t at = err.find(line); at != std::string::npos;
                 at = err.find(line, at + 1))
                ++n;
        return n;
    };
    // Standard error keeps the lines of earlier pictures, so a new answer shows as a higher count,
    // not as the mere presence of a line. The count must be taken before Print is pressed.
    const std::size_t said_before = said();
    if (!keys({"Print"})) {
        error = "xdotool could not press Print";
        return false;
    }
    std::string fresh;
    bool saved = poll_until(
        [&] {
            if (said() == said_before) return false;
            for (const std::string& n : pictures_in(cwd_))
                if (!before.count(n)) fresh = n;
            return !fresh.empty();
        },
        10s, 10ms);
    if (!saved) {
        error = "PrtSc saved no picture; the editor's standard error: " + child_.err();
        return false;
    }
    std::string path = cwd_ + "/" + fresh;
    // Static, so that a whole page does not lie on the stack. Calls share the buffer and must not
    // overlap; the caller gets a copy in `page`.
    static std::uint8_t pixels[Ega::height][Ega::width];
    bool ok = read_png_page(path.c_str(), pixels, error);
    // The picture leaves cwd_ under its own name whether or not it could be read: it is renamed,
    // or removed when no name was given or the rename failed. `ok` is looked at after that.
    if (keep_as.empty() || std::rename(path.c_str(), keep_as.c_str()) != 0)
        std::remove(path.c_str());
    if (!ok) return false;
    page.assign(&pixels[0][0], &pixels[0][0] + Ega::width * Ega::height);
    return true;
}

std::string WindowEditor::errors() const {
    std::istringstream lines(child_.err());
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("tonewright: screen saved as ", 0) != 0) kept += line + "\n";
    return kept;
}

// The box starts inside out (left at the width, right at -1), so the first differing pixel sets
// all four sides. If (3, 5) and (10, 2) differ, the box is (3, 2)-(10, 5) and the first is (10,
// 2), since rows are scanned from the top. Both pages must be full ones.
std::string page_difference(const Page& want, const Page& got) {
    if (want.size() != got.size()) return "the pictures differ in size";
    int n = 0, l = Ega::width, t = Ega::height, r = -1, b = -1, fx = -1, fy = -1;
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x) {
            std::size_t k = std::size_t(y) * Ega::width + std::size_t(x);
            if (want[k] == got[k]) continue;
            if (n++ == 0) fx = x, fy = y;
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    if (n == 0) return {};
    std::ostringstream s;
    s << n << " pixel(s) differ within (" << l << ", " << t << ")-(" << r << ", " << b
      << "); the first at (" << fx << ", " << fy << ") should be colour "
      << int(want[std::size_t(fy) * Ega::width + std::size_t(fx)]) << ", is "
      << int(got[std::size_t(fy) * Ega::width + std::size_t(fx)]);
    return s.str();
}

std::string hex(const MidiMessage& m) {
    return hex_line(m);
}

// One line is one message. A line with a word that is not two characters long is dropped whole,
// and so is an empty one: "90 3C 40\nok\nF0 4" gives the single message 90 3C 40, its last line
// being cut off for want of a newline. Text without a newline gives nothing, as npos + 1 is 0.
std::vector<MidiMessage> parse_hex_lines(const std::string& text) {
    std::vector<MidiMessage> out;
    // A line still being written is not taken yet.
    std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        MidiMessage m;
        std::string w;
        bool ok = true;
        while (words >> w) {
            unsigned v = 0;
            ok = ok && w.size() == 2 && std::sscanf(w.c_str(), "%2x", &v) == 1;
            m.push_back(std::uint8_t(v));
        }
        if (ok && !m.empty()) out.push_back(m);
    }
    return out;
}

} // namespace tw::test
