// The arguments of the patch library's commands (import, find, name, tag,
// favourite, diff, bank): their words, the options each takes, and the
// library they work on (--library FILE, else TONEWRIGHT_LIBRARY, else the
// default file).
#pragma once

#include "patchlib/patch_library.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw {

struct LibraryForm {
    const char* name;                // "find", "bank put"
    const char* usage;               // the --help text up to --library and --help
    const char* status;              // what each exit status means
    std::vector<const char*> valued; // options that take a value: "--tag", "--where" ...
    std::vector<const char*> flags;  // options that take none: "--json", "--remove"
    std::size_t least, most;         // how many words it takes
};

struct LibraryArgs {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> values; // in the order given
    std::vector<std::string> flags;
    std::string library; // --library; "" for the default
    bool help = false;

    std::vector<std::string> all(const std::string& option) const;
    bool has(const std::string& option) const; // a flag, or a valued option given
    std::string last(const std::string& option) const;
};

// Parses `args` and answers --help: the exit status to end with (0 after the
// help, 2 after one line on standard error), or -1 to go on. "--" ends the
// options: every argument after it is a word.
int begin_library_command(const LibraryForm& form, const std::vector<std::string>& args,
                          LibraryArgs& out);

// "tonewright find: LINE" on standard error.
void library_tell(const LibraryForm& form, const std::string& line);
// "tonewright find: WHAT (see tonewright find --help)" on standard error; returns 2.
int library_usage_error(const LibraryForm& form, const std::string& what);

// The library file of `args`: --library, else PatchLibrary::default_path().
std::string library_path(const std::string& given);
// Opens the library; nullptr after the line on standard error (exit 2 then).
std::unique_ptr<PatchLibrary> open_command_library(const LibraryForm& form, const LibraryArgs& args,
                                                   PatchLibrary::Access access);

} // namespace tw
