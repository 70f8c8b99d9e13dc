// How the library commands print patches: one line a patch, or one JSON
// object a line.
#pragma once

#include "patchlib/patch_library.h"

#include <string>

namespace tw {

// Names and tags with their control characters escaped (shown()), so that a
// patch is one line of a terminal:
// "42  Brass Section  [brass 80s] *  3 places  cutoff 80 res 20 env 40 ADSR 10 64 100 30 chorus 1"
std::string patch_line(const LibraryPatch& p);
// {"id":42,"name":"...","tags":[...],"favourite":false,"note":"...","places":3,
//  "body":"36 hex digits","sources":[{"file":"...","slot":"A11","time":...}, ...]}
std::string patch_json(const LibraryPatch& p);
// The text as a JSON string, quotes included, always UTF-8: a byte that is
// not part of a UTF-8 character becomes U+FFFD.
std::string json_string(const std::string& text);
// "KEY":"TEXT"; for text that is not UTF-8 (a file's path may be any bytes)
// also "KEY_escaped" beside it, which keeps every byte (escaped_bytes).
std::string json_field(const char* key, const std::string& text);
// The 18 bytes as 36 hex digits, capital letters.
std::string body_hex(const PatchBody& body);

} // namespace tw
