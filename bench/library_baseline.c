/* The least a program must do to put an import's rows into the library's
 * tables: for each patch of each bank file a patch row, its words row, its
 * place and its bank slot, and a bank row a file, with SQLite prepared
 * statements in one transaction. On a library that already holds them the
 * same statements find every row there (INSERT OR IGNORE).
 *
 *   library_baseline LIBRARY BANK.syx...
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Loads fixed 24-byte records from the named files into SQLite, storing each distinct body once.
   Every record is first turned into a patch id, either new or looked up, and the source and
   bank_slot rows then refer to that id. The UNIQUE constraints and the source_once index let a
   repeated run ignore rows already there. SQLite calls passed through must end the process on an
   error, and since the loop runs before the one COMMIT, a failure there leaves no rows behind. */
static const char* schema =
    "CREATE TABLE IF NOT EXISTS patch(id INTEGER PRIMARY KEY, body BLOB NOT NULL UNIQUE, name TEXT NOT NULL,"
    " added INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS source(id INTEGER PRIMARY KEY, patch INTEGER NOT NULL, file TEXT NOT NULL,"
    " place INTEGER NOT NULL, time INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS source_once ON source(patch, file, place);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(name, tags, note);"
    "CREATE TABLE IF NOT EXISTS bank(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS bank_slot(bank INTEGER NOT NULL, slot INTEGER NOT NULL, patch INTEGER NOT NULL,"
    " PRIMARY KEY(bank, slot)) WITHOUT ROWID;";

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
    /* The journal mode can't be switched to WAL inside a transaction, so this has to come before
       BEGIN. */
    must(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", 0, 0, 0), db, "pragma");
    must(sqlite3_exec(db, schema, 0, 0, 0), db, "schema");
    sqlite3_stmt *ins, *find, *words, *src, *bank, *slot;
    /* Preparing compiles against existing tables, so the schema must have run by now. */
    must(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO patch(body, name, added) VALUES(?, ?, ?)", -1, &ins, 0), db, "prepare");
    must(sqlite3_prepare_v2(db, "SELECT id FROM patch WHERE body = ?", -1, &find, 0), db, "prepare");
    must(sqlite3_prepare_v2(db, "INSERT INTO words(rowid, name, tags, note) VALUES(?, ?, '', '')", -1, &words, 0), db, "prepare");
    must(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO source(patch, file, place, time) VALUES(?, ?, ?, ?)", -1, &src, 0), db, "prepare");
    must(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO bank(name) VALUES(?)", -1, &bank, 0), db, "prepare");
    must(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO bank_slot(bank, slot, patch) VALUES((SELECT id FROM bank WHERE name = ?), ?, ?)", -1, &slot, 0), db, "prepare");
    must(sqlite3_exec(db, "BEGIN", 0, 0, 0), db, "begin");
    const long now = (long)time(0);
    /* Holds 128 records of 24 bytes, 3072 in all; whatever a file has beyond that is not read. */
    unsigned char buf[128 * 24];
    for (int f = 2; f < argc; ++f) {
        FILE* in = fopen(argv[f], "rb");
        if (!in) continue;
        size_t n = fread(buf, 1, sizeof buf, in);
        fclose(in);
        /* The bank's name is the path exactly as given, so another spelling of the same path makes
           another bank. */
        sqlite3_bind_text(bank, 1, argv[f], -1, SQLITE_STATIC);
        must(sqlite3_step(bank), db, "bank");
        sqlite3_reset(bank);
        /* A short tail is dropped: with n = 50, records start at 0 and 24, and 48 + 24 > 50 ends
           the loop. */
        for (size_t k = 0; k + 24 <= n; k += 24) {
            /* Byte 4 is the place and bytes 5 to 22 are the body. The place stays out of the body,
               so equal bodies at different places share one patch row. */
            const unsigned char* body = buf + k + 5;
            char name[80];
            snprintf(name, sizeof name, "file %d", (int)buf[k + 4]);
            sqlite3_bind_blob(ins, 1, body, 18, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 3, now);
            must(sqlite3_step(ins), db, "patch");
            sqlite3_reset(ins);
            sqlite3_int64 id;
            /* Zero changes means the body was already stored. Only a new patch gets a words row,
               under the same id as rowid; the last insert rowid would be stale after an ignored
               insert, hence the lookup. */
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
            /* Unlike the other inserts this one replaces: if two records of a file carry the same
               place, the later one holds the slot. */
            sqlite3_bind_text(slot, 1, argv[f], -1, SQLITE_STATIC);
            sqlite3_bind_int64(slot, 2, buf[k + 4]);
            sqlite3_bind_int64(slot, 3, id);
            must(sqlite3_step(slot), db, "slot");
            sqlite3_reset(slot);
        }
    }
    must(sqlite3_exec(db, "COMMIT", 0, 0, 0), db, "commit");
    /* Statements are finalized first because sqlite3_close refuses to close a connection that
       still has any. */
    sqlite3_finalize(ins), sqlite3_finalize(find), sqlite3_finalize(words);
    sqlite3_finalize(src), sqlite3_finalize(bank), sqlite3_finalize(slot);
    sqlite3_close(db);
    return 0;
}
