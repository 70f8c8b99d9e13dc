// What the tests of the library's file share: opening it for changes, SQLite's
// own check of the whole file, and a test's name made of a case's words.
#pragma once

#include "patchlib/patch_library.h"
#include "tests/support/patch_files.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// What `queries` give on the file, as text: each query, then its rows (each
// value followed by '|', NULL for none), so that two states of a library can
// be compared.
inline std::string rows_of(const std::string& path, std::initializer_list<const char*> queries) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string rows;
    for (const char* q : queries) {
        rows += std::string(q) + "\n";
        char* e = nullptr;
        EXPECT_EQ(sqlite3_exec(
                      db, q,
                      [](void* out, int n, char** v, char**) {
                          auto& s = *static_cast<std::string*>(out);
                          for (int k = 0; k < n; ++k)
                              s += std::string(v[k] ? v[k] : "NULL") + "|";
                          s += "\n";
                          return 0;
                      },
                      &rows, &e),
                  SQLITE_OK)
            << q << ": " << (e ? e : "");
        sqlite3_free(e);
    }
    sqlite3_close(db);
    return rows;
}

// Every row of the tables a library of schema 2 has (patches, their places,
// tags, words and bytes, banks and their slots), as text, in a fixed order:
// a change that lost or changed any of them shows here.
inline std::string library_rows(const std::string& path) {
    return rows_of(
        path,
        {"SELECT id, hex(body), name, name_given, favourite, note, added FROM patch ORDER BY id",
         "SELECT id, patch, kind, file, place, port, time FROM source ORDER BY id",
         "SELECT patch, tag FROM tag ORDER BY patch, tag",
         "SELECT rowid, name, tags, note FROM words ORDER BY rowid",
         "SELECT chunk, hex(bodies) FROM body_chunk ORDER BY chunk",
         "SELECT id, name, source_file, created, arranged FROM bank ORDER BY id",
         "SELECT bank, slot, patch FROM bank_slot ORDER BY bank, slot"});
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

// A file given as the library that is no library of ours, and the start of
// what opening it says.
struct BadLibrary {
    const char* file;
    const char* says;
};

// The four kinds of file that are no library of ours, made in `dir`: text,
// the library `whole` (more than a page long) with its first page damaged,
// one of a newer schema (7) and another program's database. Each program
// that opens a library names them alike and leaves them as they are.
inline std::vector<BadLibrary> make_bad_libraries(const std::string& dir,
                                                  const std::string& whole) {
    Bytes damaged = read_file(whole);
    EXPECT_GT(damaged.size(), 4096u);
    for (std::size_t k = 100; k < 4096 && k < damaged.size(); ++k)
        damaged[k] = std::uint8_t(k * 7);
    write_file(dir + "/damaged.sqlite", damaged);
    write_file(dir + "/text.sqlite", {'h', 'e', 'l', 'l', 'o', '\n'});
    make_database(dir + "/newer.sqlite", "CREATE TABLE t(x); PRAGMA user_version = 7;");
    make_database(dir + "/other.sqlite", "CREATE TABLE accounts(x);");
    return {
        {"text.sqlite", "text.sqlite: is not a patch library (not an SQLite database)"},
        {"damaged.sqlite", "damaged.sqlite: the library is damaged"},
        {"newer.sqlite", "newer.sqlite: the library was made by a newer TONEWRIGHT (schema 7"},
        {"other.sqlite",
         "other.sqlite: is not a patch library (an SQLite database of another program)"},
    };
}

// "a new library" as a test's name: a_new_library.
inline std::string case_name(const char* words) {
    std::string n;
    for (const char* p = words; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

} // namespace tw::test
