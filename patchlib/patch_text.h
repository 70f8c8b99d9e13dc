// What a patch's name or tag may hold, how two tags are the same one, and
// how the library's text is shown on a line of a terminal.
#pragma once

#include <string>

namespace tw {

// True when `s` holds a control character: C0 (line ends, tab, ESC ...), DEL,
// or one of C1 (U+0080..U+009F) written in UTF-8. A terminal acts on them
// instead of showing them.
bool has_control(const std::string& s);

// The text with its case folded, for comparing tags: A-Z, and the capitals
// of Latin-1, Latin Extended-A, Greek and Cyrillic. "80S" and "80s" fold alike.
std::string fold_case(const std::string& s);

// The text as one line a terminal shows as it is: control characters as
// \n \r \t \e, \xHH (C0, DEL) or \uHHHH (C1), bytes that are not UTF-8 as
// \xHH; the rest unchanged.
std::string shown(const std::string& s);

// The bytes as UTF-8 text, each byte that is not part of a UTF-8 character
// replaced by U+FFFD.
std::string as_utf8(const std::string& s);

// The bytes as text that keeps every one of them: a backslash as \\, each
// byte that is not UTF-8 as \xHH; the rest unchanged.
std::string escaped_bytes(const std::string& s);

} // namespace tw
