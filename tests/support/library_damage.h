// A library file damaged as a disk damages one: the b-tree leaf page
// nearest its middle given a header that cannot be (more cells than the page
// holds), so that SQLite's check of the file finds it wherever it lies.
#pragma once

#include "tests/support/patch_files.h"

#include <cstddef>

namespace tw::test {

constexpr std::size_t LIBRARY_PAGE = 4096;

// True when a leaf page was found and damaged.
inline bool damage_middle_page(Bytes& file) {
    const std::size_t pages = file.size() / LIBRARY_PAGE;
    for (std::size_t d = 0; d < pages / 2; ++d) {
        for (std::size_t page : {pages / 2 + d, pages / 2 - d}) {
            if (page == 0 || page >= pages) continue;
            std::uint8_t* p = file.data() + page * LIBRARY_PAGE;
            if (p[0] != 0x0D && p[0] != 0x0A) continue; // a table or index leaf
            p[3] = 0xFF;                                // its number of cells
            p[4] = 0xFF;
            return true;
        }
    }
    return false;
}

} // namespace tw::test
