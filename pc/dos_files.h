// The file operations of DOS that the editor relies on: the directory search
// findfirst/findnext over the current directory, and an open for reading that,
// as on DOS, opens ordinary files only.
#pragma once

#include <cstdio>
#include <string>

namespace tw {

// A directory search in progress. A DOS name has at most 12 characters
// (eight, a full stop, three): a longer name is reported cut to 12, with '~'
// as its 12th character.
struct ffblk {
    char ff_name[13] = {}; // the name found, at most 12 characters and a terminator
    // the search in progress
    void* dir = nullptr;   // the open directory (a DIR*), null when no search runs
    std::string directory; // the directory searched, "" for the current one
    std::string pattern;   // the wildcard pattern for the names
    int attrib = 0;        // 0: ordinary files only

    ffblk() = default;
    ffblk(const ffblk&) = delete;
    ffblk& operator=(const ffblk&) = delete;
    ~ffblk(); // a search given up early still closes its directory
};

// The first ordinary file whose name matches `pattern` (* and ?, letters
// without regard to case; a directory part before the last '/' is taken as
// it is): 0 with the name in ff_name, -1 when nothing matches.
int findfirst(const char* pattern, ffblk* rec, int attrib);
// The next match in directory order: 0 with the name in ff_name, -1 at the end.
int findnext(ffblk* rec);

// `name` (its last path component) against a DOS wildcard pattern: '*' any
// run of characters, '?' any one, letters without regard to case.
bool wildcard_match(const char* pattern, const char* name);

// fopen(name, "rb") as DOS has it: only an ordinary file opens (directories,
// pipes and devices do not, so reading never blocks). nullptr with errno set
// on failure.
std::FILE* fopen_rb(const char* name);

} // namespace tw
