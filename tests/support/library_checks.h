// What the tests of the library's file share: opening it for changes, SQLite's
// own check of the whole file, and a test's name made of a case's words.
#pragma once

#include "patchlib/patch_library.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace tw::test {

inline std::unique_ptr<PatchLibrary> open_rw(const std::string& path) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    EXPECT_TRUE(lib) << error;
    return lib;
}

// PRAGMA integrity_check's first line for the file ("ok" when whole), on a
// read-only connection, or `as_writer` on one that may write (which plays
// back a journal a killed writer left hot, as the next program would).
inline std::string integrity_check(const std::string& path, bool as_writer = false) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, as_writer ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

// "a new library" as a test's name: a_new_library.
inline std::string case_name(const char* words) {
    std::string n;
    for (const char* p = words; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

} // namespace tw::test
