// The directory search of DOS: findfirst/findnext over the current directory.
#pragma once

namespace tw {

struct ffblk {
    char ff_name[13] = {}; // at most 12 characters and a terminator
    // the search in progress
    void* dir = nullptr;
    char pattern[260] = {};
    int attrib = 0;
};

int findfirst(const char* pattern, ffblk* rec, int attrib);
int findnext(ffblk* rec);

} // namespace tw
