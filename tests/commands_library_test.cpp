// The patch library's commands end to end: the real tonewright program on
// files as an owner has them, checked through find --json, bank show and the
// bytes bank export writes.
#include "tests/support/e2e_process.h"
#include "tests/support/juno_messages.h"
#include "tests/support/library_checks.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

namespace tw::test {
namespace {

// A command line the library refuses, and what its message says.
struct Refused {
    std::vector<std::string> args;
    const char* says;
};

// A patch dump for `slot` as the Juno-106 sends it: sliders base .. base + 15, SW1 0x51, SW2 0x18.
Bytes dump(std::uint8_t slot, std::uint8_t base) {
    return dump_message(slot, base, 0x51, 0x18);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Standard MIDI File chunk: type, 32-bit length, bytes.
Bytes chunk(const char* type, const Bytes& body) {
    Bytes out(type, type + 4);
    const std::uint32_t n = std::uint32_t(body.size());
    out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                           std::uint8_t(n)});
    return cat({out, body});
}

// A SysEx event of a track: delta 0, status, length (below 128), data.
Bytes sysex_event(std::uint8_t status, const Bytes& data) {
    return cat({{0x00, status, std::uint8_t(data.size())}, data});
}

// A format 1 file of two tracks: the first a whole dump for A13 between a
// tempo and a note; the second a dump for A14 in an F0 event continued by an F7 event.
Bytes midi_file() {
    const Bytes a13 = dump(2, 0x10), a14 = dump(3, 0x50);
    const Bytes end_of_track = {0x00, 0xFF, 0x2F, 0x00};
    const Bytes track1 = cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                              sysex_event(0xF0, Bytes(a13.begin() + 1, a13.end())),
                              {0x10, 0x90, 60, 100, 0x10, 60, 0},
                              end_of_track});
    const Bytes track2 = cat({sysex_event(0xF0, Bytes(a14.begin() + 1, a14.begin() + 10)),
                              sysex_event(0xF7, Bytes(a14.begin() + 10, a14.end())), end_of_track});
    return cat({chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x00, 0x60}), chunk("MTrk", track1),
                chunk("MTrk", track2)});
}

struct Lib {
    TempDir dir{"tw-library"};
    std::string library = dir / "library.sqlite";

    Ran run(const std::vector<std::string>& args, Millis timeout = 60s) const {
        std::vector<std::string> argv = {tonewright_program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, timeout, {{"TONEWRIGHT_LIBRARY", library}, quiet_leak_report()});
    }
    // Standard output of a command that must succeed.
    std::string out(const std::vector<std::string>& args) const {
        Ran r = run(args);
        EXPECT_TRUE(r.ok()) << args[0] << ": " << describe_status(r.status) << "\n" << r.err;
        return r.out;
    }
};

// The command run in the library's folder, so that files are named as an owner types them there.
Ran run_program_in(const Lib& lib, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", lib.dir.path(),
                                     tonewright_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, 60s, {{"TONEWRIGHT_LIBRARY", lib.library}, quiet_leak_report()});
}

// The ids that find with `args` prints, each followed by a space.
std::string found_ids(const Lib& lib, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"find"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::istringstream lines(lib.out(argv));
    std::string got;
    for (std::string line; std::getline(lines, line);)
        got += line.substr(0, line.find(' ')) + " ";
    return got;
}

// find --json without the times, which are the clock's.
std::string without_times(const std::string& json) {
    return std::regex_replace(json, std::regex(",\"time\":[0-9]+"), "");
}

TEST(LibraryCommands, AFolderOfMixedFilesImportsEveryPatchOnceWithEveryPlace) {
    Lib lib;
    const std::string in = lib.dir / "in";
    std::filesystem::create_directories(in + "/banks");
    std::filesystem::create_directories(in + "/patches");
    const Bytes maker = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    const Bytes cut_dump = dump(0, 0x70);
    struct File {
        const char* name;
        Bytes bytes;
    } files[] = {
        // A bank: P in A11, Q in A12, R in B88.
        {"banks/live.syx", cat({dump(0, 0x10), dump(1, 0x20), dump(127, 0x30)})},
        // A bank with another maker's message before its one patch U.
        {"banks/other.syx", cat({maker, dump(0, 0x40)})},
        // Q again, as a patch file: its name is the owner's.
        {"patches/STRINGS.JNO", patch_file(0x20, 0x51, 0x18)},
        // P again in A13, and S in A14 in two tracks, S's dump continued.
        {"song.mid", midi_file()},
        // An amidi recording: P again in A15 and T in A16 with program changes,
        // active sensing and a parameter change between them.
        {"rec.syx", cat({{0xC0, 0x04, 0xFE},
                         dump(4, 0x10),
                         {0xFE, 0xC0, 0x05},
                         {0xF0, 0x41, 0x32, 0x00, 0x06, 0x40, 0xF7},
                         dump(5, 0x60),
                         {0xFE}})},
        // Unreadable: a dump cut short.
        {"cut.syx", Bytes(cut_dump.begin(), cut_dump.begin() + 10)},
        // Not a patch file at all, in a folder: passed over.
        {"notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'}},
    };
    for (const File& f : files)
        write_file(in + "/" + f.name, f.bytes);

    Ran r = lib.run({"import", in, lib.dir / "missing.syx"});
    EXPECT_EQ(status_of(r), 1) << r.err; // two files could not be read
    // The 3 found twice here were never in the library before.
    EXPECT_EQ(r.out, "5 files read, 9 patches found, 6 new, 3 found more than once in these files, "
                     "0 already in the library (1 other file in the folders held no patch)\n");
    EXPECT_NE(r.err.find(in + "/cut.syx: byte 0: the patch dump is cut short"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(lib.dir / "missing.syx: no such file or folder; skipped"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(in + "/banks/other.syx: skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(in + "/rec.syx: skipped"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err; // one line a file

    const std::string expected =
        "{\"id\":1,\"name\":\"live "
        "A11\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":3,"
        "\"body\":\"101112131415161718191A1B1C1D1E1F5118\",\"sources\":["
        "{\"file\":\"" +
        in +
        "/banks/live.syx\",\"slot\":\"A11\"},"
        "{\"file\":\"" +
        in +
        "/rec.syx\",\"slot\":\"A15\"},"
        "{\"file\":\"" +
        in +
        "/song.mid\",\"slot\":\"A13\"}]}\n"
        "{\"id\":2,\"name\":\"STRINGS\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":2,"
        "\"body\":\"202122232425262728292A2B2C2D2E2F5118\",\"sources\":["
        "{\"file\":\"" +
        in +
        "/banks/live.syx\",\"slot\":\"A12\"},"
        "{\"file\":\"" +
        in +
        "/patches/STRINGS.JNO\",\"offset\":0}]}\n"
        "{\"id\":3,\"name\":\"live "
        "B88\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":1,"
        "\"body\":\"303132333435363738393A3B3C3D3E3F5118\",\"sources\":["
        "{\"file\":\"" +
        in +
        "/banks/live.syx\",\"slot\":\"B88\"}]}\n"
        "{\"id\":4,\"name\":\"other "
        "A11\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":1,"
        "\"body\":\"404142434445464748494A4B4C4D4E4F5118\",\"sources\":["
        "{\"file\":\"" +
        in +
        "/banks/other.syx\",\"slot\":\"A11\"}]}\n"
        "{\"id\":5,\"name\":\"rec A16\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":1,"
        "\"body\":\"606162636465666768696A6B6C6D6E6F5118\",\"sources\":["
        "{\"file\":\"" +
        in +
        "/rec.syx\",\"slot\":\"A16\"}]}\n"
        "{\"id\":6,\"name\":\"song "
        "A14\",\"tags\":[],\"favourite\":false,\"note\":\"\",\"places\":1,"
        "\"body\":\"505152535455565758595A5B5C5D5E5F5118\",\"sources\":["
        "{\"file\":\"" +
        in + "/song.mid\",\"slot\":\"A14\"}]}\n";
    EXPECT_EQ(without_times(lib.out({"find", "--json", "--limit", "0"})), expected);
    EXPECT_EQ(lib.out({"bank", "list"}), "live  3 slots  from " + in +
                                             "/banks/live.syx\n"
                                             "other  1 slot  from " +
                                             in +
                                             "/banks/other.syx\n"
                                             "rec  2 slots  from " +
                                             in +
                                             "/rec.syx\n"
                                             "song  2 slots  from " +
                                             in + "/song.mid\n");

    // Again: nothing new, no place twice, the banks as they were.
    r = lib.run({"import", in});
    EXPECT_EQ(status_of(r), 1) << r.err;
    EXPECT_EQ(r.out, "5 files read, 9 patches found, 0 new, 9 already in the library "
                     "(1 other file in the folders held no patch)\n");
    EXPECT_EQ(without_times(lib.out({"find", "--json", "--limit", "0"})), expected);
    const std::string banks = lib.out({"bank", "list"});
    EXPECT_EQ(std::count(banks.begin(), banks.end(), '\n'), 4);
}

// Finding through the command: words, tags, conditions in the listing's
// names, likeness to a file's patch, and what is refused.
TEST(LibraryCommands, FindByWordsTagsConditionsAndLikeness) {
    Lib lib;
    // A11: cutoff 0x15, A12: 0x25, A13 as A11 with two sliders moved a little, A14: chorus off.
    Bytes near = dump(2, 0x10);
    near[5 + 3] += 2;
    near[5 + 9] -= 3;
    Bytes off = dump(3, 0x40);
    off[5 + 16] = 0x31;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20), near, off}));
    ASSERT_EQ(lib.out({"import", lib.dir / "b.syx"}),
              "1 file read, 4 patches found, 4 new, 0 already in the library\n");
    lib.out({"name", "2", "Strings; 50% \"wide\""});
    lib.out({"tag", lib.dir / "b.syx:A11", "brass", "o'brien"});
    lib.out({"favourite", "lib:4"});

    auto ids = [&](const std::vector<std::string>& args) { return found_ids(lib, args); };
    struct Case {
        std::vector<std::string> args;
        const char* ids;
    } cases[] = {
        {{}, "1 2 3 4 "},
        {{"b"}, "1 3 4 "}, // "b A11" ..., but 2 has a name of its own now
        {{"str"}, "2 "},
        {{"50%"}, "2 "},
        {{"\"wide\""}, "2 "},
        {{"--tag", "o'brien"}, "1 "},
        {{"brass", "--tag", "brass"}, "1 "},
        {{"--favourites"}, "4 "},
        {{"--where", "VCF Cutoff>=0x20"}, ""}, // not a number: refused below
        {{"--where", "VCF Cutoff>30"}, "2 4 "},
        {{"--where", "vcf cutoff = 21", "--where", "Chorus=1"}, "1 3 "},
        {{"--where", "Chorus=OFF"}, "4 "},
        {{"--like", lib.dir / "b.syx:A11"}, "1 3 2 4 "},
        {{"--like", "1", "--within", "5"}, "1 3 "},
        {{"--like", "1", "--limit", "2", "--offset", "1"}, "3 2 "},
    };
    for (const Case& c : cases) {
        if (c.args.size() == 2 && c.args[1] == "VCF Cutoff>=0x20") continue;
        EXPECT_EQ(ids(c.args), c.ids) << c.args[0];
    }
    EXPECT_NE(
        lib.out({"find", "str"}).find("2  Strings; 50% \"wide\"  []  1 place  cutoff 37 res 38"),
        std::string::npos);

    const Refused refused[] = {
        {{"find", "--where", "VCF Cutoff>=0x20"},
         "\"VCF Cutoff>=0x20\": the value \"0x20\" is not a number"},
        {{"find", "--where", "Cutoff>3"}, "no parameter \"Cutoff\""},
        {{"find", "--within", "3"}, "--within needs --like"},
        {{"find", "--limit", "-1"}, "bad value '-1' for --limit"},
        {{"find", "--like", "99"}, "no patch 99 in the library"},
        {{"name", "1", std::string(65, 'x')}, "a name is 1 to 64 characters"},
        {{"tag", "7", "x"}, "no patch 7 in the library"},
        {{"find", "--bogus"}, "unknown option '--bogus'"},
    };
    for (const Refused& c : refused) {
        Ran r = lib.run(c.args);
        EXPECT_EQ(status_of(r), 2) << c.args[1];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// note sets the text find searches with the name and tags, says so in one
// line, and takes it away when empty.
TEST(LibraryCommands, NoteSetsTheTextFindSearchesAndSaysWhatItDid) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20)}));
    lib.out({"import", lib.dir / "b.syx"});
    lib.out({"name", "2", "Strings"});
    struct Case {
        std::vector<std::string> args;
        const char* says;     // standard output
        const char* found_by; // find WORD
        const char* ids;      // what it finds
    } cases[] = {
        {{"note", "2", "for the live set; 50%"}, "patch 2 \"Strings\": note set\n", "live", "2 "},
        {{"note", lib.dir / "b.syx:A11", "Live too"},
         "patch 1 \"b A11\": note set\n",
         "live",
         "1 2 "},
        {{"note", "2", ""}, "patch 2 \"Strings\": note taken away\n", "live", "1 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib.out(c.args), c.says) << c.args[2];
        std::istringstream lines(lib.out({"find", c.found_by}));
        std::string got;
        for (std::string line; std::getline(lines, line);)
            got += line.substr(0, line.find(' ')) + " ";
        EXPECT_EQ(got, c.ids) << c.args[2];
    }
    EXPECT_NE(lib.out({"find", "--json", "live"}).find("\"note\":\"Live too\""), std::string::npos);
    const Refused refused[] = {
        {{"note", "9", "x"}, "no patch 9 in the library"},
        {{"note", "1", "\xFF\xFE"}, "a note is UTF-8 text"},
        {{"note", "1"}, "note"},
    };
    for (const Refused& c : refused) {
        Ran r = lib.run(c.args);
        EXPECT_EQ(status_of(r), 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// show and diff give a library patch's whole name, not the editor's eight
// characters; a file's patch keeps its file's name. diff keeps its columns:
// a long name line puts the right one below, in its column.
TEST(LibraryCommands, ShowAndDiffPrintTheLibrarysWholeName) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20)}));
    write_file(lib.dir / "PIANO1.jno", dump(0, 0x30));
    lib.out({"import", lib.dir / "b.syx"});
    const std::string long_name = "Brass, brighter -- f\xC3\xBCr Live";
    lib.out({"name", "1", long_name});
    EXPECT_NE(lib.out({"show", "lib:1"})
                  .find("\n INSTRUMENT NAME - " + long_name + " \n LFO Rate  = 16\n"),
              std::string::npos);
    EXPECT_NE(lib.out({"show", lib.dir / "PIANO1.jno"}).find("\n INSTRUMENT NAME - PIANO1 \n"),
              std::string::npos);

    std::istringstream diff(lib.out({"diff", "1", "2"}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(diff, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "*  INSTRUMENT NAME - " + long_name);
    EXPECT_EQ(lines[3], std::string(38, ' ') + " INSTRUMENT NAME - b A12");
    EXPECT_EQ(lines[4], "*  LFO Rate  = 16                      LFO Rate  = 32");
    std::istringstream same(lib.out({"diff", "2", lib.dir / "b.syx:A12"}));
    lines.clear();
    for (std::string line; std::getline(same, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "   INSTRUMENT NAME - b A12             INSTRUMENT NAME - b A12");
    EXPECT_EQ(lines[3], "   LFO Rate  = 32                      LFO Rate  = 32");
}

TEST(LibraryCommands, ABankArrangedInTheLibraryExportsAsItsBytes) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20), dump(2, 0x30)}));
    lib.out({"import", lib.dir / "b.syx"});
    lib.out({"bank", "new", "Live '87; 50%"});
    const std::string bank = "Live '87; 50%";
    lib.out({"bank", "put", bank, "A11", "1"});
    lib.out({"bank", "put", bank, "B88", lib.dir / "b.syx:A12"});
    lib.out({"bank", "put", bank, "a21", "3"});
    lib.out({"bank", "swap", bank, "A11", "B88"}); // B88 now 1, A11 now 2
    lib.out({"bank", "move", bank, "A21", "A12"}); // A12 now 3
    lib.out({"bank", "put", bank, "B11", "1"});
    lib.out({"bank", "clear", bank, "B11"});
    std::string shown = lib.out({"bank", "show", bank});
    EXPECT_EQ(shown.substr(0, 35), "A11  2  b A12\nA12  3  b A13\nA13  -\n");
    EXPECT_EQ(shown.substr(shown.size() - 14), "B88  1  b A11\n");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 128);

    lib.out({"bank", "export", bank, lib.dir / "out.syx"});
    const Bytes expected = {0xF0, 0x41, 0x30, 0x00, 0x00, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                            0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x51, 0x18, 0xF7,
                            0xF0, 0x41, 0x30, 0x00, 0x01, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                            0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x51, 0x18, 0xF7,
                            0xF0, 0x41, 0x30, 0x00, 0x7F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                            0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x51, 0x18, 0xF7};
    EXPECT_EQ(read_file(lib.dir / "out.syx"), expected);

    struct Refused {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"bank", "export", bank, lib.dir / "out.syx"}, 2, "out.syx exists: not replaced"},
        {{"bank", "move", bank, "A11", "A12"}, 2, "A12 holds a patch"},
        {{"bank", "move", bank, "A13", "A14"}, 2, "A13 is empty"},
        {{"bank", "put", bank, "C11", "1"}, 2, "bad slot 'C11'"},
        {{"bank", "put", "nope", "A11", "1"}, 2, "no bank \"nope\" in the library"},
        {{"bank", "new", "live '87; 50%"}, 2, "is in the library already"},
        {{"bank", "sort", bank}, 2, "no action 'sort'"},
        {{"bank", "show"}, 2, "missing argument"},
    };
    for (const Refused& c : refused) {
        Ran r = lib.run(c.args);
        EXPECT_EQ(status_of(r), c.status) << c.args[1];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // show and send take the library's banks and patches where they take a file.
    const std::string slots = lib.out({"show", "lib:" + bank});
    EXPECT_EQ(slots.substr(slots.find('\n') + 1, 8), "A11   32"); // after the header line
    EXPECT_NE(lib.out({"show", "lib:2"}).find("INSTRUMENT NAME - b A12"), std::string::npos);
    // A slot of a library bank is listed with its patch's name, not the bank's.
    EXPECT_NE(lib.out({"show", "lib:" + bank, "--patch", "A12"}).find("INSTRUMENT NAME - b A13"),
              std::string::npos);
}

// The preferences file names the library where neither --library nor
// TONEWRIGHT_LIBRARY does; --library wins over it.
TEST(LibraryCommands, ThePreferredLibraryIsTheDefault) {
    Lib lib;
    std::filesystem::create_directories(lib.dir / "config/tonewright");
    const std::string preferred = lib.dir / "preferred.sqlite";
    const std::string conf = "library = " + preferred + "\n";
    write_file(lib.dir / "config/tonewright/tonewright.conf", Bytes(conf.begin(), conf.end()));
    write_file(lib.dir / "b.syx", dump(0, 0x10));
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TONEWRIGHT_LIBRARY", ""}, {"XDG_CONFIG_HOME", lib.dir / "config"}, quiet_leak_report()};
    Ran r = run_program({tonewright_program(), "import", lib.dir / "b.syx"}, 30s, env);
    EXPECT_TRUE(r.ok()) << r.err;
    EXPECT_TRUE(std::filesystem::exists(preferred));
    r = run_program({tonewright_program(), "find", "--library", lib.library}, 30s, env);
    EXPECT_EQ(status_of(r), 2) << r.err; // not there: a read-only find makes none
    EXPECT_NE(r.err.find("no patch library there"), std::string::npos) << r.err;
    r = run_program({tonewright_program(), "find"}, 30s, env);
    EXPECT_EQ(r.out.substr(0, 8), "1  b A11") << r.err;
}

// The file's bytes and whether SQLite finds it whole, as the next program
// finds it: opened as one that may write, which plays back the journal that
// a writer killed part-way left hot (SQLite's read-only connection refuses
// to read such a file).
std::string integrity(const std::string& path) {
    return test::integrity_check(path, true);
}

// How many places each file of `files` has in the library, and how many patches it holds.
std::vector<int> places_by_file(const std::string& path, const std::vector<std::string>& files,
                                int& patches) {
    sqlite3* db = nullptr;
    std::vector<int> out;
    patches = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM source WHERE file = ?", -1, &s, nullptr) !=
        SQLITE_OK) {
        // Killed while the first import made the tables: a file with none yet.
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0) {
            out.assign(files.size(), 0);
            patches = 0;
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    for (const std::string& f : files) {
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, f.c_str(), -1, SQLITE_TRANSIENT);
        out.push_back(sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1);
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "SELECT count(*) FROM patch", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) patches = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// 30 banks of 128 patches, none the same.
std::vector<std::string> distinct_banks(const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> files;
    for (int f = 0; f < 30; ++f) {
        Bytes bank;
        for (int s = 0; s < 128; ++s) {
            Bytes d = dump(std::uint8_t(s), 0);
            d[5] = std::uint8_t(f), d[6] = std::uint8_t(s);
            bank.insert(bank.end(), d.begin(), d.end());
        }
        char name[16];
        std::snprintf(name, sizeof name, "/bank%02d.syx", f);
        files.push_back(dir + name);
        write_file(files.back(), bank);
    }
    return files;
}

TEST(LibraryCommands, AnImportKilledAtAnyMomentLeavesWholeFilesAndTheNextCompletesIt) {
    Lib lib;
    const std::vector<std::string> files = distinct_banks(lib.dir / "in");
    // How long a whole import takes here, on a library of its own.
    Lib timing;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(timing.run({"import", lib.dir / "in"}).ok());
    const auto whole_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();

    std::mt19937 random(19);
    std::uniform_int_distribution<long> moment(0, whole_us);
    for (int k = 0; k < 50; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        Child c;
        ChildOptions o;
        o.argv = {tonewright_program(), "import", lib.dir / "in"};
        o.env = {{"TONEWRIGHT_LIBRARY", lib.library}, quiet_leak_report()};
        std::string error;
        ASSERT_TRUE(c.start(o, error)) << error;
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        c.signal(SIGKILL);
        ASSERT_TRUE(c.wait_exit(10s).has_value());
        if (!std::filesystem::exists(lib.library)) continue; // killed before it was made
        ASSERT_EQ(integrity(lib.library), "ok");
        int patches = 0;
        int whole = 0;
        for (int n : places_by_file(lib.library, files, patches)) {
            EXPECT_TRUE(n == 0 || n == 128) << n << " places of one file";
            whole += n == 128;
        }
        EXPECT_EQ(patches, whole * 128);
    }
    Ran r = lib.run({"import", lib.dir / "in"});
    EXPECT_TRUE(r.ok()) << r.err;
    EXPECT_NE(r.out.find("30 files read, 3840 patches found, "), std::string::npos) << r.out;
    int patches = 0;
    for (int n : places_by_file(lib.library, files, patches))
        EXPECT_EQ(n, 128);
    EXPECT_EQ(patches, 3840);
    EXPECT_EQ(integrity(lib.library), "ok");
}

TEST(LibraryCommands, TwoImportsAtOnceBothSucceed) {
    Lib lib;
    const std::vector<std::string> files = distinct_banks(lib.dir / "in");
    std::filesystem::create_directories(lib.dir / "a");
    std::filesystem::create_directories(lib.dir / "b");
    for (std::size_t k = 0; k < files.size(); ++k)
        std::filesystem::rename(files[k], lib.dir / (k % 2 ? "b" : "a") /
                                              std::filesystem::path(files[k]).filename());
    Child a, b;
    for (auto [child, folder] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
        ChildOptions o;
        o.argv = {tonewright_program(), "import", lib.dir / folder};
        o.env = {{"TONEWRIGHT_LIBRARY", lib.library}, quiet_leak_report()};
        o.out_path = lib.dir / (std::string(folder) + ".out");
        o.err_path = lib.dir / (std::string(folder) + ".err");
        std::string error;
        ASSERT_TRUE(child->start(o, error)) << error;
    }
    for (Child* c : {&a, &b}) {
        std::optional<int> st = c->wait_exit(60s);
        ASSERT_TRUE(st.has_value());
        EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0) << c->err();
        EXPECT_EQ(c->out(),
                  "15 files read, 1920 patches found, 1920 new, 0 already in the library\n");
    }
    EXPECT_EQ(integrity(lib.library), "ok");
}

// `tonewright import ~` walks past the library kept under it: its files are
// SQLite's, never read as patch files while the import writes to them.
TEST(LibraryCommands, AFolderHoldingTheLibraryIsImportedWithoutIt) {
    Lib lib;
    write_file(lib.dir / "b.syx", dump(0, 0x10));
    const std::string first = lib.out({"import", lib.dir / "b.syx"});
    EXPECT_EQ(first, "1 file read, 1 patch found, 1 new, 0 already in the library\n");
    sqlite3* held = nullptr; // another program has the library open: its -wal and -shm are there
    ASSERT_EQ(sqlite3_open(lib.library.c_str(), &held), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(held, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(std::filesystem::exists(lib.library + "-shm"));
    Ran r = lib.run({"import", lib.dir.path()});
    sqlite3_close(held);
    EXPECT_TRUE(r.ok()) << r.err;
    EXPECT_EQ(r.out, "1 file read, 1 patch found, 0 new, 1 already in the library\n") << r.err;
    EXPECT_EQ(integrity(lib.library), "ok");
}

TEST(LibraryCommands, ALibraryThatCannotBeUsedIsNamedAndLeftUntouched) {
    Lib lib;
    write_file(lib.dir / "b.syx", dump(0, 0x10));
    // A library of ours to damage, apart from the one the test goes on with.
    const std::string whole = lib.dir / "whole.sqlite";
    std::string error;
    ASSERT_TRUE(PatchLibrary::open(whole, PatchLibrary::Access::read_write, error)) << error;
    std::vector<BadLibrary> cases;
    ASSERT_NO_FATAL_FAILURE(cases = make_bad_libraries(lib.dir.path(), whole));
    for (const BadLibrary& c : cases) {
        const std::string path = lib.dir / c.file;
        const Bytes before = read_file(path);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", lib.dir / "b.syx"},
              {"find"},
              {"bank", "list"},
              {"show", "lib:1"}}) {
            std::vector<std::string> with = args;
            with.insert(with.end(), {"--library", path});
            Ran r = lib.run(with);
            EXPECT_EQ(status_of(r), 2) << args[0] << " " << c.file;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_EQ(read_file(path), before) << c.file;
    }

    // A library that cannot be written still finds, and says why it cannot change.
    lib.out({"import", lib.dir / "b.syx"});
    ASSERT_EQ(::chmod(lib.library.c_str(), 0444), 0);
    EXPECT_NE(lib.out({"find"}).find("1  b A11"), std::string::npos);
    Ran r = lib.run({"name", "1", "New"});
    EXPECT_EQ(status_of(r), 2);
    EXPECT_EQ(r.err, "tonewright name: " + lib.library +
                         ": the library is read-only (the file cannot be written)\n");
    r = lib.run({"import", lib.dir / "b.syx"});
    EXPECT_EQ(status_of(r), 2);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
}

// A disk that fills during an import: the file being read is not in the
// library, the files before it are, and the library is whole.
TEST(LibraryCommands, AFullDiskStopsTheImportWithTheLibraryAsBeforeThatFile) {
    Lib lib;
    const std::vector<std::string> files = distinct_banks(lib.dir / "in");
    lib.out({"import", files[0]});
    const auto size = std::filesystem::file_size(lib.library);
    // A file size limit stands in for the full disk: writes past it fail (EFBIG).
    const std::string limit = std::to_string((size + 256 * 1024) / 512);
    Ran r = run_program({"/bin/sh", "-c",
                         "trap '' XFSZ; ulimit -f " + limit + "; exec \"$0\" import \"$1\"",
                         tonewright_program(), lib.dir / "in"},
                        60s, {{"TONEWRIGHT_LIBRARY", lib.library}, quiet_leak_report()});
    EXPECT_EQ(status_of(r), 1) << r.out << r.err;
    EXPECT_NE(r.err.find("the import stopped at "), std::string::npos) << r.err;
    EXPECT_EQ(integrity(lib.library), "ok");
    int patches = 0;
    std::vector<int> places = places_by_file(lib.library, files, patches);
    int whole = 0;
    for (int n : places) {
        EXPECT_TRUE(n == 0 || n == 128) << n;
        whole += n == 128;
    }
    EXPECT_GT(whole, 1);
    EXPECT_LT(whole, 30);
    EXPECT_EQ(patches, whole * 128);
    // With room again, the next import completes it.
    r = lib.run({"import", lib.dir / "in"});
    EXPECT_TRUE(r.ok()) << r.err;
    places_by_file(lib.library, files, patches);
    EXPECT_EQ(patches, 3840);
}

// A bank the owner arranged is theirs: importing its file again leaves it as
// it is and says so; a bank never touched follows its file.
TEST(LibraryCommands, AnImportAgainKeepsABankTheOwnerArrangedAndFollowsOneUntouched) {
    Lib lib;
    Bytes studio;
    for (std::uint8_t s = 0; s < 16; ++s)
        studio = cat({studio, dump(s, std::uint8_t(s * 4))});
    write_file(lib.dir / "studio-1986.syx", studio);
    write_file(lib.dir / "other.syx", cat({dump(0, 0x50), dump(1, 0x60)}));
    lib.out({"import", lib.dir / "studio-1986.syx", lib.dir / "other.syx"});
    lib.out({"bank", "swap", "studio-1986", "A12", "A13"});
    lib.out({"bank", "put", "studio-1986", "A14", "17", "--replace"}); // other's A11
    const std::string arranged = lib.out({"bank", "show", "studio-1986"});
    EXPECT_EQ(
        arranged.rfind("A11  1  studio-1986 A11\nA12  3  studio-1986 A13\nA13  2  studio-1986 A12\n"
                       "A14  17  other A11\nA15  5  studio-1986 A15\n",
                       0),
        0u)
        << arranged;

    write_file(lib.dir / "other.syx", cat({dump(0, 0x50), dump(1, 0x60), dump(2, 0x70)}));
    Ran r = lib.run({"import", lib.dir / "studio-1986.syx", lib.dir / "other.syx"});
    EXPECT_TRUE(r.ok()) << r.err;
    EXPECT_EQ(r.out, "2 files read, 19 patches found, 1 new, 18 already in the library\n"
                     "bank studio-1986 was arranged in the library: kept\n");
    EXPECT_EQ(lib.out({"bank", "show", "studio-1986"}), arranged);
    const std::string other = lib.out({"bank", "show", "other"});
    EXPECT_EQ(
        other.rfind("A11  17  other A11\nA12  18  other A12\nA13  19  other A13\nA14  -\n", 0), 0u)
        << other;
    EXPECT_EQ(lib.out({"bank", "list"}), "other  3 slots  from " + lib.dir / "other.syx\n" +
                                             "studio-1986  16 slots  from " +
                                             lib.dir / "studio-1986.syx\n");
}

// Each change of a bank says in one line what it did; put into a filled
// slot is refused unless --replace.
TEST(LibraryCommands, EachBankChangeSaysWhatItDid) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20), dump(2, 0x30)}));
    lib.out({"import", lib.dir / "b.syx"});
    const struct {
        std::vector<std::string> args;
        int status;
        const char*
            says; // the line on standard output, or the beginning of the one on standard error
    } steps[] = {
        {{"bank", "new", "live"}, 0, "bank live made (128 empty slots)"},
        {{"bank", "put", "live", "A11", "1"}, 0, "live A11: 1 b A11 (the slot was empty)"},
        {{"bank", "put", "live", "A11", "2"},
         2,
         "bank \"live\": A11 holds patch 1 (--replace puts the new one there instead)"},
        {{"bank", "put", "live", "A11", "1"}, 0, "live A11: 1 b A11 (there already)"},
        {{"bank", "put", "live", "A11", "2", "--replace"},
         0,
         "live A11: 2 b A12 (in place of 1 b A11)"},
        {{"bank", "move", "live", "A11", "B88"}, 0, "live: A11 moved to B88"},
        {{"bank", "swap", "live", "B88", "A12"}, 0, "live: B88 and A12 swapped"},
        {{"bank", "clear", "live", "A12"}, 0, "live A12 cleared (it held 2 b A12)"},
        {{"bank", "clear", "live", "A12"}, 0, "live A12 was empty already"},
        {{"bank", "put", "live", "A13", "3"}, 0, "live A13: 3 b A13 (the slot was empty)"},
        {{"bank", "copy", "live", "live 2"}, 0, "bank live copied to live 2 (1 slot)"},
        {{"bank", "copy", "live", "LIVE 2"}, 2, "a bank \"LIVE 2\" is in the library already"},
        {{"bank", "rename", "live 2", "encore"}, 0, "bank live 2 renamed encore"},
        {{"bank", "rename", "nope", "x"}, 2, "no bank \"nope\" in the library"},
        {{"bank", "delete", "encore"},
         0,
         "bank encore deleted (1 slot; its patches stay in the library)"},
        {{"bank", "delete", "encore"}, 2, "no bank \"encore\" in the library"},
        {{"bank", "swap", "live", "A11", "A12", "--replace"}, 2, "--replace is for bank put"},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        Ran r = lib.run(c.args);
        EXPECT_EQ(status_of(r), c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, std::string(c.says) + "\n");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(lib.out({"bank", "list"}), "b  3 slots  from " + lib.dir / "b.syx\nlive  1 slot\n");
    std::int64_t patches = 0;
    EXPECT_NE(lib.out({"find", "--limit", "0"}).find("3  b A13"), std::string::npos);
    (void)patches;
}

// A download cut in its eleventh dump: the ten whole ones are taken, the
// file and the offset of what was cut are named, and the status says the
// file was read only in part.
TEST(LibraryCommands, APartlyDamagedDownloadGivesEveryWholeDump) {
    Lib lib;
    Bytes ten;
    for (std::uint8_t s = 0; s < 10; ++s)
        ten = cat({ten, dump(s, std::uint8_t(s * 5))});
    const Bytes eleventh = dump(10, 0x70);
    write_file(lib.dir / "studio.syx", cat({ten, Bytes(eleventh.begin(), eleventh.begin() + 10)}));
    write_file(lib.dir / "whole.syx", dump(0, 0x7));
    Ran r = lib.run({"import", lib.dir / "studio.syx", lib.dir / "whole.syx"});
    EXPECT_EQ(status_of(r), 1) << r.err;
    EXPECT_EQ(
        r.out,
        "2 files read (1 of them partly), 11 patches found, 11 new, 0 already in the library\n");
    EXPECT_EQ(
        r.err,
        "tonewright import: " + lib.dir / "studio.syx" +
            ": byte 240: the patch dump is cut short (10 of 24 bytes, then the end of the file); "
            "passed over, the 10 whole dumps taken\n");
    EXPECT_EQ(lib.out({"bank", "list"}), "studio  10 slots  from " + lib.dir / "studio.syx\n" +
                                             "whole  1 slot  from " + lib.dir / "whole.syx\n");
    // Its slots are named as the import took them; the cut one is said to be damaged.
    EXPECT_EQ(lib.run({"tag", lib.dir / "studio.syx:A12", "brass"}).status, 0);
    EXPECT_NE(lib.out({"find", "--tag", "brass"}).find("2  studio A12"), std::string::npos);
    r = lib.run({"tag", lib.dir / "studio.syx:A23", "brass"});
    EXPECT_EQ(status_of(r), 2);
    EXPECT_NE(
        r.err.find(
            "studio.syx holds no patch in A23 (damaged: byte 240: the patch dump is cut short"),
        std::string::npos)
        << r.err;
}

// A recording with a patch button pressed twice, and a MIDI file with each
// dump in a track of its own: every dump is a patch with its place, a slot
// dumped twice by its offsets, and the file's bank holds the last of each slot.
TEST(LibraryCommands, EveryDumpOfARecordingIsAPatchWithItsPlace) {
    Lib lib;
    // A11, A12, then A11 again with the patch changed meanwhile.
    write_file(lib.dir / "rec.syx", cat({{0xC0, 0x00},
                                         dump(0, 0x10),
                                         {0xC0, 0x01},
                                         dump(1, 0x20),
                                         {0xC0, 0x00},
                                         dump(0, 0x30)}));
    auto track = [](const Bytes& d) {
        return chunk("MTrk", cat({sysex_event(0xF0, Bytes(d.begin() + 1, d.end())),
                                  {0x00, 0xFF, 0x2F, 0x00}}));
    };
    write_file(lib.dir / "session.mid", cat({chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x00, 0x60}),
                                             track(dump(5, 0x40)), track(dump(5, 0x50))}));
    Ran r = lib.run({"import", lib.dir / "rec.syx", lib.dir / "session.mid"});
    EXPECT_TRUE(r.ok()) << r.err;
    EXPECT_EQ(r.out, "2 files read, 5 patches found, 5 new, 0 already in the library\n");
    const std::string rec = lib.dir / "rec.syx", mid = lib.dir / "session.mid";
    const std::string expected = "{\"id\":1,\"name\":\"rec A11\",\"sources\":[{\"file\":\"" + rec +
                                 "\",\"offset\":2}]}\n"
                                 "{\"id\":2,\"name\":\"rec A12\",\"sources\":[{\"file\":\"" +
                                 rec +
                                 "\",\"slot\":\"A12\"}]}\n"
                                 "{\"id\":3,\"name\":\"rec A11\",\"sources\":[{\"file\":\"" +
                                 rec +
                                 "\",\"offset\":54}]}\n"
                                 "{\"id\":4,\"name\":\"session A16\",\"sources\":[{\"file\":\"" +
                                 mid +
                                 "\",\"offset\":23}]}\n"
                                 "{\"id\":5,\"name\":\"session A16\",\"sources\":[{\"file\":\"" +
                                 mid + "\",\"offset\":61}]}\n"; // 23 + a track of 38 bytes
    const std::string json = without_times(lib.out({"find", "--json", "--limit", "0"}));
    EXPECT_EQ(std::regex_replace(json, std::regex(",\"tags\".*,\"sources\""), ",\"sources\""),
              expected);
    EXPECT_EQ(
        lib.out({"bank", "show", "rec"}).rfind("A11  3  rec A11\nA12  2  rec A12\nA13  -\n", 0),
        0u);
    EXPECT_NE(lib.out({"bank", "show", "session"}).find("A15  -\nA16  5  session A16\nA17  -\n"),
              std::string::npos);
    // rec.syx:A11 is the patch its bank holds: the last dump of A11.
    lib.out({"tag", rec + ":A11", "again"});
    EXPECT_EQ(lib.out({"find", "--tag", "again"}).substr(0, 12), "3  rec A11  ");
    // Again: nothing new, no place twice.
    r = lib.run({"import", lib.dir / "rec.syx", lib.dir / "session.mid"});
    EXPECT_EQ(r.out, "2 files read, 5 patches found, 0 new, 5 already in the library\n");
    EXPECT_EQ(std::regex_replace(without_times(lib.out({"find", "--json", "--limit", "0"})),
                                 std::regex(",\"tags\".*?,\"sources\""), ",\"sources\""),
              expected);
}

// A folder or file that cannot be read is named and makes the status 1,
// whether named on the command line or met inside a folder.
TEST(LibraryCommands, AFolderOrFileThatCannotBeReadIsNamedAndFailsTheImport) {
    Lib lib;
    const std::string t = lib.dir / "t";
    std::filesystem::create_directories(t + "/locked");
    std::filesystem::create_directories(t + "/open");
    write_file(t + "/open/a.syx", dump(0, 0x10));
    write_file(t + "/locked/b.syx", dump(0, 0x20));
    write_file(t + "/secret.bin", dump(0, 0x30)); // of no known kind, but it may hold patches
    write_file(t + "/notes.txt", {'h', 'i', '\n'});
    ::chmod((t + "/locked").c_str(), 0);
    ::chmod((t + "/secret.bin").c_str(), 0);
    // Root reads anything: the import runs as nobody then, in folders nobody may use.
    std::vector<std::string> as;
    if (::geteuid() == 0) {
        as = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        for (const std::string& p :
             {lib.dir.path(), t, t + "/open", t + "/open/a.syx", t + "/notes.txt"})
            ::chmod(p.c_str(), std::filesystem::is_directory(p) ? 0755 : 0644);
        ASSERT_EQ(::chown(lib.dir.path().c_str(), 65534, 65534), 0);
    }
    auto import = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> argv = as;
        argv.push_back(tonewright_program());
        argv.push_back("import");
        argv.insert(argv.end(), paths.begin(), paths.end());
        return run_program(argv, 60s,
                           {{"TONEWRIGHT_LIBRARY", lib.library},
                            {"HOME", lib.dir.path()},
                            {"XDG_CONFIG_HOME", lib.dir / "config"},
                            quiet_leak_report()});
    };
    const struct {
        const char* what;
        std::vector<std::string> paths;
        const char* out;
        std::vector<std::string> told;
    } cases[] = {
        {"a folder holding an unreadable folder and file",
         {t},
         "1 file read, 1 patch found, 1 new, 0 already in the library (1 other file in the folders "
         "held no patch)\n",
         {t + "/locked: the folder cannot be read (Permission denied); skipped",
          "cannot read " + t + "/secret.bin: Permission denied; skipped"}},
        {"the unreadable folder itself",
         {t + "/locked"},
         "0 files read, 0 patches found, 0 new, 0 already in the library\n",
         {t + "/locked: the folder cannot be read (Permission denied); skipped"}},
        {"the unreadable file itself",
         {t + "/secret.bin"},
         "0 files read, 0 patches found, 0 new, 0 already in the library\n",
         {"cannot read " + t + "/secret.bin: Permission denied; skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ran r = import(c.paths);
        EXPECT_EQ(status_of(r), 1) << r.err;
        if (std::string(c.what).find("holding") == std::string::npos)
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_EQ(r.out.substr(r.out.find(", ")),
                      std::string(c.out).substr(std::string(c.out).find(", ")));
        std::string told;
        for (const std::string& line : c.told)
            told += "tonewright import: " + line + "\n";
        EXPECT_EQ(r.err, told);
    }
    ::chmod((t + "/locked").c_str(), 0755);
    ::chmod((t + "/secret.bin").c_str(), 0644);
}

// join refuses a folder in which no file is named by a slot, saying which names it takes.
TEST(LibraryCommands, JoinOfAFolderWithNoSlotNamedFileIsRefused) {
    Lib lib;
    std::filesystem::create_directories(lib.dir / "p");
    write_file(lib.dir / "p/brass.jno", dump(0, 0x10));
    Ran r = lib.run({"join", lib.dir / "p", lib.dir / "out.syx"});
    EXPECT_EQ(status_of(r), 1);
    EXPECT_NE(
        r.err.find(
            lib.dir / "p" +
            ": no file is named by a slot (A11.jno .. B88.jno, in any case); nothing written"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(lib.dir / "out.syx"));
    write_file(lib.dir / "p/a12.JNO", dump(0, 0x20));
    EXPECT_EQ(lib.out({"join", lib.dir / "p", lib.dir / "out.syx"}),
              lib.dir / "out.syx" + ": 1 slot from " + lib.dir / "p\n");
}

// A bank file of `n` distinct patches, A11 on.
Bytes distinct_dumps(int n) {
    Bytes out;
    for (int k = 0; k < n; ++k) {
        Bytes d = dump(std::uint8_t(k), 0);
        for (int s = 0; s < 16; ++s)
            d[5 + std::size_t(s)] = std::uint8_t((k * 7 + s * 3) % 128);
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

std::size_t lines_of(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// When more patches match than find shows, standard error says how many and
// how to see them all; standard output has the patches only.
TEST(LibraryCommands, FindSaysHowManyMoreMatchThanItShows) {
    Lib lib;
    write_file(lib.dir / "b.syx", distinct_dumps(60));
    lib.out({"import", lib.dir / "b.syx"});
    struct Case {
        std::vector<std::string> args;
        std::size_t lines;
        const char* err;
    } cases[] = {
        {{},
         50,
         "tonewright find: patches 1 to 50 of 60 shown; --limit 0 shows them all, --offset 50 the "
         "next\n"},
        {{"--offset", "50"}, 10, ""},
        {{"--limit", "0"}, 60, ""},
        {{"--limit", "60"}, 60, ""},
        {{"--limit", "10", "--offset", "20"},
         10,
         "tonewright find: patches 21 to 30 of 60 shown; --limit 0 shows them all, --offset 30 the "
         "next\n"},
        {{"--where", "Chorus=1", "--limit", "5"},
         5,
         "tonewright find: patches 1 to 5 of 60 shown; --limit 0 shows them all, --offset 5 the "
         "next\n"},
        {{"--like", "1", "--within", "0", "--limit", "1"}, 1, ""},
        {{"--like", "1", "--limit", "3", "--json"},
         3,
         "tonewright find: patches 1 to 3 of 60 shown; --limit 0 shows them all, --offset 3 the "
         "next\n"},
        {{"b", "--limit", "59"},
         59,
         "tonewright find: patches 1 to 59 of 60 shown; --limit 0 shows them all, --offset 59 the "
         "next\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"find"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Ran r = lib.run(argv);
        EXPECT_EQ(status_of(r), 0) << r.err;
        EXPECT_EQ(lines_of(r.out), c.lines) << argv.size();
        EXPECT_EQ(r.err, c.err);
    }
}

// A condition is checked against its parameter's own values: one that could
// never hold is refused as a value out of range is.
TEST(LibraryCommands, FindRefusesConditionsThatCanNeverHold) {
    Lib lib;
    write_file(lib.dir / "b.syx", dump(0, 0x10)); // chorus I, sawtooth, 16', HPF 0
    lib.out({"import", lib.dir / "b.syx"});
    struct Case {
        const char* where;
        const char* says; // "" when it is taken, and finds the patch or not
        bool finds;
    } cases[] = {
        {"Chorus=3", "\"Chorus=3\": the value \"3\" is not one of Chorus's values (OFF, 1, 2)",
         false},
        {"Chorus<3", "\"Chorus<3\": the value \"3\" is not one of Chorus's values (OFF, 1, 2)",
         false},
        {"Range=32", "\"Range=32\": the value \"32\" is not one of Range's values (4, 8, 16)",
         false},
        {"Range=5", "\"Range=5\": the value \"5\" is not one of Range's values (4, 8, 16)", false},
        {"HP Filter=4",
         "\"HP Filter=4\": the value \"4\" is not one of HP Filter's values (0 to 3)", false},
        {"Sawtooth=2", "\"Sawtooth=2\": the value \"2\" is not one of Sawtooth's values (OFF, ON)",
         false},
        {"PWM=ON",
         "\"PWM=ON\": the value \"ON\" is not a number or the listing's word (PWM's values: LFO, "
         "MAN)",
         false},
        {"VCF Cutoff>200",
         "\"VCF Cutoff>200\": the value \"200\" is not one of VCF Cutoff's values (0 to 127)",
         false},
        {"Chorus=1", "", true},
        {"Chorus=2", "", false},
        {"Chorus=OFF", "", false},
        {"Range=8", "", false},
        {"Range>=16", "", true},
        {"HP Filter=0", "", true},
        {"HP Filter=1", "", false},
        {"Sawtooth=ON", "", true},
        {"VCF Cutoff=21", "", true},
    };
    for (const Case& c : cases) {
        Ran r = lib.run({"find", "--where", c.where});
        if (*c.says) {
            EXPECT_EQ(status_of(r), 2) << c.where;
            EXPECT_EQ(r.err, "tonewright find: " + std::string(c.says) +
                                 " (see tonewright find --help)\n");
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(status_of(r), 0) << c.where << r.err;
            EXPECT_EQ(lines_of(r.out), c.finds ? 1u : 0u) << c.where;
        }
    }
}

// A tag is one tag whatever its case, its first spelling kept, and is found
// whatever the case typed; each change says in one line what it did.
TEST(LibraryCommands, TagsAreOneWhateverTheirCaseAndChangesSayWhatTheyDid) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20)}));
    lib.out({"import", lib.dir / "b.syx"});
    struct Step {
        std::vector<std::string> args;
        const char* says;
    } steps[] = {
        {{"tag", "1", "piano", "Piano", "80s"}, "patch 1 \"b A11\": tagged piano, 80s\n"},
        {{"tag", "1", "PIANO", "Keys"}, "patch 1 \"b A11\": tagged Keys; it had already PIANO\n"},
        {{"tag", "2", "80S"}, "patch 2 \"b A12\": tagged 80S\n"},
        {{"tag", "1", "Ärger"}, "patch 1 \"b A11\": tagged Ärger\n"},
        {{"tag", "1", "äRGER"}, "patch 1 \"b A11\": it had already äRGER\n"},
        {{"tag", "1", "--remove", "KEYS", "strings"},
         "patch 1 \"b A11\": untagged Keys; it had no tag strings\n"},
        {{"name", "1", "Grand"}, "patch 1 \"Grand\": named so (it was \"b A11\")\n"},
        {{"name", "1", "Grand"}, "patch 1 \"Grand\": the name it had already\n"},
        {{"favourite", "1"}, "patch 1 \"Grand\": marked a favourite\n"},
        {{"favourite", "1"}, "patch 1 \"Grand\": a favourite already\n"},
        {{"favourite", "1", "--remove"}, "patch 1 \"Grand\": no longer a favourite\n"},
        {{"favourite", "2", "--remove"}, "patch 2 \"b A12\": not a favourite, as before\n"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(lib.out(s.args), s.says) << s.args[0] << " " << s.args[1];

    auto ids = [&](const std::vector<std::string>& args) { return found_ids(lib, args); };
    struct Found {
        std::vector<std::string> args;
        const char* ids;
    } found[] = {
        {{"--tag", "80S"}, "1 2 "}, {{"--tag", "80s"}, "1 2 "},
        {{"--tag", "PiAnO"}, "1 "}, {{"--tag", "ÄRGER"}, "1 "},
        {{"--tag", "keys"}, ""},    {{"--tag", "piano", "--tag", "80S"}, "1 "},
    };
    for (const Found& f : found)
        EXPECT_EQ(ids(f.args), f.ids) << f.args[1];
    EXPECT_NE(lib.out({"find", "grand"}).find("1  Grand  [80s piano Ärger]  1 place"),
              std::string::npos);
}

// True when `s` is UTF-8 as a strict JSON reader takes it.
bool strict_utf8(const std::string& s) {
    for (std::size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        const std::size_t n = c < 0x80                ? 1
                              : c >= 0xC2 && c < 0xE0 ? 2
                              : c >= 0xE0 && c < 0xF0 ? 3
                              : c >= 0xF0 && c < 0xF5 ? 4
                                                      : 0;
        if (n == 0 || k + n > s.size()) return false;
        for (std::size_t m = 1; m < n; ++m)
            if ((static_cast<unsigned char>(s[k + m]) & 0xC0) != 0x80) return false;
        k += n;
    }
    return true;
}

// What reaches a terminal shows control characters escaped, one patch a
// line; JSON is UTF-8 with a path of other bytes also kept whole beside it;
// names and tags refuse control characters.
TEST(LibraryCommands, ControlCharactersAreShownEscapedAndJsonIsAlwaysUtf8) {
    Lib lib;
    // A name made from a file's name with a line end, ESC and CR in it, in a
    // folder whose name is not UTF-8.
    const std::string folder = lib.dir / "bad\xff";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    write_file(folder + "/two\nlines \x1b[31mred\r.syx", dump(0, 0x10));
    lib.out({"import", folder});

    const std::string line = lib.out({"find"});
    EXPECT_EQ(line.rfind("1  two\\nlines \\e[31mred\\r A11  []  1 place", 0), 0u) << line;
    EXPECT_EQ(lines_of(line), 1u);

    const std::string json = lib.out({"find", "--json"});
    EXPECT_TRUE(strict_utf8(json)) << json;
    EXPECT_EQ(lines_of(json), 1u);
    EXPECT_NE(json.find("\"name\":\"two\\nlines \\u001b[31mred\\r A11\",\"tags\""),
              std::string::npos)
        << json;
    // The path as UTF-8, and beside it a form that keeps every byte: a
    // backslash doubled, the byte 0xFF as \xFF.
    EXPECT_NE(json.find("\"file\":\"" + lib.dir.path() +
                        "/bad\xEF\xBF\xBD/two\\nlines \\u001b[31mred\\r.syx\"," +
                        "\"file_escaped\":\"" + lib.dir.path() +
                        "/bad\\\\xFF/two\\nlines \\u001b[31mred\\r.syx\""),
              std::string::npos)
        << json;

    // The bank made of the file: its name and path shown escaped, one line each.
    const std::string banks = lib.out({"bank", "list"});
    EXPECT_EQ(banks, "two\\nlines \\e[31mred\\r  1 slot  from " + lib.dir.path() +
                         "/bad\\xFF/two\\nlines \\e[31mred\\r.syx\n");
    const std::string slots = lib.out({"bank", "show", "two\nlines \x1b[31mred\r"});
    EXPECT_EQ(slots.substr(0, slots.find('\n', 0) + 1), "A11  1  two\\nlines \\e[31mred\\r A11\n");
    EXPECT_EQ(lines_of(slots), 128u);

    const Refused refused[] = {
        {{"name", "1", "two\nlines"},
         "tonewright name: \"two\\nlines\": a name holds no control characters"},
        {{"name", "1", "a\x1b[2Jb"},
         "tonewright name: \"a\\e[2Jb\": a name holds no control characters"},
        {{"name", "1", "cr\r"}, "tonewright name: \"cr\\r\": a name holds no control characters"},
        {{"name", "1", "c1\xc2\x9b"},
         "tonewright name: \"c1\\u009B\": a name holds no control characters"},
        {{"tag", "1", "ok", "t\tab"},
         "tonewright tag: \"t\\tab\": a tag holds no control characters"},
        {{"find", "--like", "no\nsuch.jno"}, "tonewright find: no\\nsuch.jno: no such file"},
    };
    for (const Refused& r : refused) {
        Ran ran = lib.run(r.args);
        EXPECT_EQ(status_of(ran), 2) << r.args[0];
        EXPECT_EQ(ran.err.rfind(r.says, 0), 0u) << ran.err;
        EXPECT_EQ(lines_of(ran.err), 1u) << ran.err;
    }
    // Nothing refused was changed.
    EXPECT_EQ(lib.out({"find"}), line);
}

// delete takes patches out with their places; one that stands in a library
// bank is named and kept unless --from-banks; a word naming no patch deletes
// nothing; each run says in one line what it did.
TEST(LibraryCommands, DeleteRemovesPatchesWithTheirPlacesAndKeepsThoseInBanks) {
    Lib lib;
    write_file(lib.dir / "b.syx", cat({dump(0, 0x10), dump(1, 0x20), dump(2, 0x30)}));
    write_file(lib.dir / "solo.jno", patch_file(0x40, 0x51, 0x18));
    write_file(lib.dir / "again.jno", patch_file(0x40, 0x51, 0x18));
    lib.out({"import", lib.dir / "b.syx", lib.dir / "solo.jno", lib.dir / "again.jno"});
    lib.out({"tag", "4", "lead"});
    struct Step {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
        const char* ids_after; // what find lists then
    } steps[] = {
        {{"delete", "4"}, 0, "deleted 1 patch with 2 places: 4 \"solo\"\n", "", "1 2 3 "},
        {{"delete", "1", "lib:2", "1"},
         1,
         "deleted nothing; kept 2 patches that stand in a library bank: 1 \"b A11\" (bank b A11), "
         "2 \"b A12\" "
         "(bank b A12) (--from-banks deletes them from the banks too)\n",
         "",
         "1 2 3 "},
        {{"delete", "2", "99", "--from-banks"},
         2,
         "",
         "tonewright delete: no patch 99 in the library\n",
         "1 2 3 "},
        {{"delete", "solo.jno"},
         2,
         "",
         "tonewright delete: solo.jno: its patch is not in the library\n",
         "1 2 3 "},
        {{"delete", "1", "--from-banks"},
         0,
         "deleted 1 patch with 1 place: 1 \"b A11\"\n",
         "",
         "2 3 "},
        {{"delete", "b.syx:A13", "--from-banks"},
         0,
         "deleted 1 patch with 1 place: 3 \"b A13\"\n",
         "",
         "2 "},
        {{"delete"},
         2,
         "",
         "tonewright delete: missing argument (see tonewright delete --help)\n",
         "2 "},
    };
    for (const Step& s : steps) {
        Ran r = run_program_in(lib, s.args);
        EXPECT_EQ(status_of(r), s.status) << s.args[1];
        EXPECT_EQ(r.out, s.out);
        EXPECT_EQ(r.err, s.err);
        EXPECT_EQ(found_ids(lib, {}), s.ids_after) << s.args[1];
    }
    // Gone from every way of finding: by parameters, by likeness, by tag and words.
    EXPECT_EQ(found_ids(lib, {"--where", "VCF Cutoff>=0"}), "2 ");
    EXPECT_EQ(found_ids(lib, {"--like", "2"}), "2 ");
    EXPECT_EQ(found_ids(lib, {"--tag", "lead"}), "");
    EXPECT_EQ(found_ids(lib, {"solo"}), "");
    const std::string bank = lib.out({"bank", "show", "b"});
    EXPECT_NE(bank.find("A11  -\nA12  2  b A12\nA13  -\n"), std::string::npos) << bank;
    // Imported again, the patch comes back as new, with its place.
    EXPECT_EQ(lib.out({"import", lib.dir / "solo.jno"}),
              "1 file read, 1 patch found, 1 new, 0 already in the library\n");
    EXPECT_EQ(lines_of(lib.out({"find", "--where", "VCF Cutoff>=64"})), 1u);
    EXPECT_EQ(lines_of(lib.out({"find"})), 2u);
}

} // namespace
} // namespace tw::test
