/*
 * Finds the user's preferences file, reads it whole and turns its `key = value` lines into a
 * Preferences. read_preferences() asks preferences_path() where to look, loads the text up to a
 * size limit and passes it to parse_preferences(), which cuts it into lines and has take() check
 * and store each value. Having no path or no file counts as success with the defaults; other
 * failures return false with a message in `error`.
 */
#include "host/preferences.h"

#include "pc/dos_files.h"
#include "voice/notes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

// Far more than any set of these keys; a larger file is no preferences file.
constexpr std::size_t preferences_limit = 64 * 1024;

std::string trimmed(const std::string& s) {
    // The carriage return is here so that lines ending in CR LF read like the others.
    const char* blank = " \t\r";
    const auto first = s.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    // A non-blank character exists by now, so the second search cannot fail. For "  a b " first is
    // 2 and the last is 4, which gives 3 characters: "a b".
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

bool yes_or_no(const std::string& v, bool& out) {
    std::string l;
    for (char ch : v)
        l += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    // The comma stores the value and then returns true; an unknown word leaves `out` as it was.
    if (l == "yes" || l == "true" || l == "on" || l == "1") return out = true, true;
    if (l == "no" || l == "false" || l == "off" || l == "0") return out = false, true;
    return false;
}

// The forms --printer takes; what stands behind a form is found when it opens.
bool printer_form(const std::string& v) {
    if (v == "auto" || v == "none") return true;
    for (const char* kind : {"cups:", "file:", "device:"}) {
        const std::size_t n = std::strlen(kind);
        // Something must follow the colon: "cups:" alone has 5 characters, no more than n, and is
        // refused.
        if (v.size() > n && v.compare(0, n, kind) == 0) return true;
    }
    return false;
}

// "" when the value is taken; otherwise what is wrong with it.
std::string take(const std::string& key, const std::string& v, Preferences& p) {
    if (key == "midi") {
        p.midi = v;
    } else if (key == "printer") {
        if (!printer_form(v))
            return "'" + v + "' is no printer: auto, none, cups:QUEUE, file:PATH or device:PATH";
        p.printer = v;
    } else if (key == "channel") {
        if (!whole_number(v, 2, 1, 16, p.channel)) return "bad channel '" + v + "': 1 to 16";
    } else if (key == "scale") {
        if (!whole_number(v, 2, 1, 8, p.scale)) return "bad scale '" + v + "': 1 to 8";
    } else if (key == "exact-aspect") {
        if (!yes_or_no(v, p.exact_aspect)) return "bad exact-aspect '" + v + "': yes or no";
        // Tells a value given in the file from the default, which the bool alone cannot.
        p.exact_aspect_set = true;
    } else if (key == "library") {
        p.library = v;
    } else if (key == "vary-amount") {
        // The editor's amounts of a variation (edit/breed.h names them).
        int reach = 0;
        // `reach` only serves the range check; the text itself is kept.
        if (v != "small" && v != "medium" && v != "large" && !whole_number(v, 3, 1, 127, reach))
            return "bad vary-amount '" + v + "': small, medium, large or 1 to 127";
        p.vary_amount = v;
    } else if (key == "audition") {
        // Parsed only to check it; the preference keeps the text, and the parser's own message is
        // passed on.
        voice::Phrase phrase;
        std::string error;
        if (!voice::parse_phrase(v, phrase, error)) return error;
        p.audition = v;
    } else {
        return "unknown key '" + key +
               "' (the keys: midi, printer, channel, scale, exact-aspect, library, audition, "
               "vary-amount)";
    }
    return "";
}

} // namespace

bool whole_number(const std::string& s, std::size_t digits, int lo, int hi, int& out) {
    // Signs and blanks are refused too, and the digit limit keeps atoi from overflowing. With 2
    // digits and 1 to 16, "07" gives 7, "17" fails the range and "016" is too long.
    if (s.empty() || s.size() > digits || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(s.c_str());
    if (n < lo || n > hi) return false;
    out = n;
    return true;
}

std::string preferences_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
    if (xdg && *xdg == '/') return std::string(xdg) + "/tonewright/tonewright.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/tonewright/tonewright.conf";
    return "";
}

bool parse_preferences(const std::string& text, const std::string& file, Preferences& out,
                       std::string& error) {
    // Filled apart from `out`, so a bad line leaves the caller's values untouched.
    Preferences p;
    p.file = file;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline ends with the text; `at` then passes the size and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        // Counted before blank lines and comments are skipped, so messages give the line's true
        // place in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "tonewright: " + file + ":" + std::to_string(number) + ": ";
        // The first '=' divides the line; later ones belong to the value, so "midi = a=b" gives
        // "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "'" + line + "' is not 'key = value'";
            return false;
        }
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key.empty()) {
            error = where + "no key before '='";
            return false;
        }
        if (value.empty()) {
            error = where + "no value for '" + key + "'";
            return false;
        }
        // A key given twice is no error: the later value overwrites the earlier.
        std::string wrong = take(key, value, p);
        if (!wrong.empty()) {
            error = where + wrong;
            return false;
        }
    }
    out = p;
    return true;
}

bool read_preferences(Preferences& out, std::string& error) {
    out = Preferences{};
    const std::string path = preferences_path();
    if (path.empty()) return true;
    errno = 0;
    std::FILE* f = fopen_rb(path.c_str());
    if (!f) {
        // A missing file, or a path with a non-directory in its middle, means there are no
        // preferences.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = "tonewright: cannot read " + path + ": " +
                (errno == ENXIO ? std::string("not a regular file") : std::strerror(errno));
        return false;
    }
    std::string text;
    char buf[4096];
    std::size_t got = 0;
    // Exactly 65536 bytes still pass. Reading stops once the text is longer, so a huge or endless
    // file costs at most one more buffer than the limit.
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= preferences_limit)
        text.append(buf, got);
    // Asked before fclose(), after which the stream may not be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "tonewright: cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (text.size() > preferences_limit) {
        error = "tonewright: " + path + ": more than " + std::to_string(preferences_limit) +
                " bytes: not a preferences file";
        return false;
    }
    return parse_preferences(text, path, out, error);
}

} // namespace tw
