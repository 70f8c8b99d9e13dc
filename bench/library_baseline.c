/* The floor of an import: the least a program must do to put an import's
 * rows into the library's own tables (the same columns, indexes and full-text
 * index, its tokenizer and prefix indexes too): each patch once with its name
 * ("bank00001 A11", as import names it) in the full-text index, every place
 * it was found, and a bank a file with its slots, with SQLite prepared
 * statements in one transaction. On a library that already holds them the
 * same statements find every row there (INSERT OR IGNORE). What the library
 * keeps besides (its patches' bytes in rows of 200 for searching, a
 * transaction a file) is not done here: the import's figure against this
 * one is what all of that costs.
 *
 *   library_baseline LIBRARY BANK.syx...
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char* schema =
    "CREATE TABLE IF NOT EXISTS patch(id INTEGER PRIMARY KEY, body BLOB NOT NULL UNIQUE, name TEXT "
    "NOT NULL,"
    " name_given INTEGER NOT NULL DEFAULT 0, favourite INTEGER NOT NULL DEFAULT 0, note TEXT NOT "
    "NULL DEFAULT '',"
    " added INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS source(id INTEGER PRIMARY KEY, patch INTEGER NOT NULL REFERENCES "
    "patch(id),"
    " kind INTEGER NOT NULL, file TEXT NOT NULL, place INTEGER NOT NULL, port TEXT NOT NULL, time "
    "INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS source_once ON source(patch, kind, file, place);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(name, tags, note,"
    " tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2');"
    "CREATE TABLE IF NOT EXISTS bank(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE "
    "NOCASE,"
    " source_file TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL, arranged INTEGER NOT NULL "
    "DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS bank_of_source ON bank(source_file);"
    "CREATE TABLE IF NOT EXISTS bank_slot(bank INTEGER NOT NULL REFERENCES bank(id),"
    " slot INTEGER NOT NULL CHECK(slot BETWEEN 0 AND 127), patch INTEGER NOT NULL REFERENCES "
    "patch(id),"
    " PRIMARY KEY(bank, slot)) WITHOUT ROWID;";

/* The file's name without its folder and extension. */
static void stem_of(const char* path, char* out, size_t size) {
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    snprintf(out, size, "%s", base);
    char* dot = strrchr(out, '.');
    if (dot && dot != out) *dot = 0;
}

/* SQLITE_DONE and SQLITE_ROW count as success, so the same check serves sqlite3_step as well as
   open, exec and prepare. */
static int must(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "library_baseline: %s: %s\n", what, sqlite3_errmsg(db));
        exit(1);
    }
    return rc;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: library_baseline LIBRARY BANK.syx...\n");
        return 2;
    }
    sqlite3* db;
    must(sqlite3_open(argv[1], &db), db, "open");
    must(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", 0, 0, 0), db,
         "pragma");
    must(sqlite3_exec(db, schema, 0, 0, 0), db, "schema");
    sqlite3_stmt *ins, *find, *words, *src, *bank, *slot;
    must(sqlite3_prepare_v2(
             db, "INSERT OR IGNORE INTO patch(body, name, name_given, added) VALUES(?, ?, 0, ?)",
             -1, &ins, 0),
         db, "prepare");
    must(sqlite3_prepare_v2(db, "SELECT id FROM patch WHERE body = ?", -1, &find, 0), db,
         "prepare");
    must(sqlite3_prepare_v2(db, "INSERT INTO words(rowid, name, tags, note) VALUES(?, ?, '', '')",
                            -1, &words, 0),
         db, "prepare");
    must(sqlite3_prepare_v2(db,
                            "INSERT OR IGNORE INTO source(patch, kind, file, place, port, time) "
                            "VALUES(?, 0, ?, ?, '', ?)",
                            -1, &src, 0),
         db, "prepare");
    must(sqlite3_prepare_v2(
             db, "INSERT OR IGNORE INTO bank(name, source_file, created) VALUES(?, ?, ?)", -1,
             &bank, 0),
         db, "prepare");
    must(sqlite3_prepare_v2(db,
                            "INSERT OR REPLACE INTO bank_slot(bank, slot, patch) VALUES((SELECT id "
                            "FROM bank WHERE source_file = ?), ?, ?)",
                            -1, &slot, 0),
         db, "prepare");
    must(sqlite3_exec(db, "BEGIN", 0, 0, 0), db, "begin");
    const long now = (long)time(0);
    unsigned char buf[128 * 24];
    for (int f = 2; f < argc; ++f) {
        FILE* in = fopen(argv[f], "rb");
        if (!in) continue;
        size_t n = fread(buf, 1, sizeof buf, in);
        fclose(in);
        char stem[256];
        stem_of(argv[f], stem, sizeof stem);
        sqlite3_bind_text(bank, 1, stem, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bank, 2, argv[f], -1, SQLITE_STATIC);
        sqlite3_bind_int64(bank, 3, now);
        must(sqlite3_step(bank), db, "bank");
        sqlite3_reset(bank);
        for (size_t k = 0; k + 24 <= n; k += 24) {
            const unsigned char* body = buf + k + 5;
            char name[300];
            const int n_slot = buf[k + 4];
            snprintf(name, sizeof name, "%s %c%d%d", stem, n_slot < 64 ? 'A' : 'B',
                     n_slot % 64 / 8 + 1, n_slot % 8 + 1);
            sqlite3_bind_blob(ins, 1, body, 18, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 3, now);
            must(sqlite3_step(ins), db, "patch");
            sqlite3_reset(ins);
            sqlite3_int64 id;
            if (sqlite3_changes(db) > 0) {
                id = sqlite3_last_insert_rowid(db);
                sqlite3_bind_int64(words, 1, id);
                sqlite3_bind_text(words, 2, name, -1, SQLITE_TRANSIENT);
                must(sqlite3_step(words), db, "words");
                sqlite3_reset(words);
            } else {
                sqlite3_bind_blob(find, 1, body, 18, SQLITE_STATIC);
                must(sqlite3_step(find), db, "find");
                id = sqlite3_column_int64(find, 0);
                sqlite3_reset(find);
            }
            sqlite3_bind_int64(src, 1, id);
            sqlite3_bind_text(src, 2, argv[f], -1, SQLITE_STATIC);
            sqlite3_bind_int64(src, 3, buf[k + 4]);
            sqlite3_bind_int64(src, 4, now);
            must(sqlite3_step(src), db, "source");
            sqlite3_reset(src);
            sqlite3_bind_text(slot, 1, argv[f], -1, SQLITE_STATIC);
            sqlite3_bind_int64(slot, 2, buf[k + 4]);
            sqlite3_bind_int64(slot, 3, id);
            must(sqlite3_step(slot), db, "slot");
            sqlite3_reset(slot);
        }
    }
    must(sqlite3_exec(db, "COMMIT", 0, 0, 0), db, "commit");
    sqlite3_finalize(ins), sqlite3_finalize(find), sqlite3_finalize(words);
    sqlite3_finalize(src), sqlite3_finalize(bank), sqlite3_finalize(slot);
    sqlite3_close(db);
    return 0;
}
