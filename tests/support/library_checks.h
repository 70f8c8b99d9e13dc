// What the tests of the library's file share: opening it for changes, SQLite's
// own check of the whole file, and a test's name made of a case's words.
#pragma once

#include "patchlib/patch_library.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

namespace tw::test {

inline std::unique_ptr<PatchLibrary> open_rw(const std::string& path) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    EXPECT_TRUE(lib) << error;
    return lib;
}

// The first column of the first row `pragma` gives for the file, on a
// read-only connection, or `as_writer` on one that may write; none when the
// file cannot be opened or the pragma gives no row.
inline std::optional<std::string> pragma_value(const std::string& path, const char* pragma,
                                               bool as_writer = false) {
    sqlite3* db = nullptr;
    std::optional<std::string> result;
    if (sqlite3_open_v2(path.c_str(), &db, as_writer ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, pragma, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

// PRAGMA integrity_check's first line for the file ("ok" when whole), on a
// read-only connection, or `as_writer` on one that may write (which plays
// back a journal a killed writer left hot, as the next program would).
inline std::string integrity_check(const std::string& path, bool as_writer = false) {
    return pragma_value(path, "PRAGMA integrity_check", as_writer).value_or("cannot open");
}

// The schema the file's library was made with (PRAGMA user_version); -1 when
// it cannot be read.
inline int user_version(const std::string& path) {
    const std::optional<std::string> v = pragma_value(path, "PRAGMA user_version");
    return v ? std::stoi(*v) : -1;
}

// An SQLite database at `path` made by `sql`: a file that is some other
// program's, or a library of another schema.
inline void make_database(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// "a new library" as a test's name: a_new_library.
inline std::string case_name(const char* words) {
    std::string n;
    for (const char* p = words; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

} // namespace tw::test
