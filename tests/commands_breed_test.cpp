// tonewright vary, morph and cross end to end: the real program on a library
// of its own, the patches it makes read back through find --json and
// find --family.
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

namespace tw::test {
namespace {

struct Lib {
    TempDir dir{"tw-breed"};
    std::string library = dir / "library.sqlite";

    Ran run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {tonewright_program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, 60s, {{"TONEWRIGHT_LIBRARY", library}, quiet_leak_report()});
    }
    std::string out(const std::vector<std::string>& args) const {
        Ran r = run(args);
        EXPECT_TRUE(r.ok()) << args[0] << ": " << describe_status(r.status) << "\n" << r.err;
        return r.out;
    }
};

// The id at the start of a line as find prints it.
long id_of(const std::string& line) {
    return std::stol(line.substr(0, line.find(' ')));
}

struct Json {
    long id = 0;
    std::vector<int> body;
    std::string parents; // "[1,2]", "" for none
    std::string made;
};

Json json_of(const std::string& line) {
    Json j;
    std::smatch m;
    if (std::regex_search(line, m, std::regex("^\\{\"id\":([0-9]+)"))) j.id = std::stol(m[1]);
    if (std::regex_search(line, m, std::regex("\"body\":\"([0-9A-F]{36})\"")))
        for (int k = 0; k < 18; ++k)
            j.body.push_back(std::stoi(m[1].str().substr(std::size_t(2 * k), 2), nullptr, 16));
    if (std::regex_search(line, m, std::regex("\"parents\":(\\[[0-9,]*\\])"))) j.parents = m[1];
    if (std::regex_search(line, m, std::regex("\"made\":\"([^\"]*)\""))) j.made = m[1];
    return j;
}

// Every patch of the library by its id, as find --json gives it.
std::map<long, Json> patches(const Lib& lib) {
    std::map<long, Json> out;
    for (const std::string& s : lines_of(lib.out({"find", "--json", "--limit", "0"})))
        out[json_of(s).id] = json_of(s);
    return out;
}

// Every slider of `child` within the values its parents `a` and `b` have there.
void expect_sliders_between(const Json& child, const Json& a, const Json& b) {
    for (int p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        EXPECT_GE(child.body[std::size_t(p)],
                  std::min(a.body[std::size_t(p)], b.body[std::size_t(p)]));
        EXPECT_LE(child.body[std::size_t(p)],
                  std::max(a.body[std::size_t(p)], b.body[std::size_t(p)]));
    }
}

// Two patch files: Brass (sliders 0x10.., chorus I, 16') and Pad (sliders
// 0x60.., chorus off, saw, 4', HP 0, gate), imported as 1 and 2.
void two_patches(const Lib& lib) {
    write_file(lib.dir / "BRASS.jno", patch_file(0x10, 0x51, 0x18));
    write_file(lib.dir / "PAD.jno", patch_file(0x60, 0x34, 0x04));
    lib.out({"import", lib.dir / "BRASS.jno"});
    lib.out({"import", lib.dir / "PAD.jno"});
}

// Each test on a library of its own holding Brass (1) and Pad (2).
class BreedCommands : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(two_patches(lib)); }
    Lib lib;
};

// A seed gives the same variations twice (the same patches, not new ones);
// each moves a few sliders a little from its parent and keeps it as parent.
TEST_F(BreedCommands, VariationsOfASeedAreTheSameAndStayNearTheirParent) {
    const std::string first = lib.out({"vary", "lib:1", "--seed", "12345"});
    EXPECT_EQ(lib.out({"vary", "1", "--seed", "12345"}), first);
    const std::vector<std::string> made = lines_of(first);
    ASSERT_EQ(made.size(), 8u) << first;
    EXPECT_NE(lib.out({"vary", "1", "--seed", "54321", "--count", "3"}).substr(0, 40),
              first.substr(0, 40));
    std::map<long, Json> all = patches(lib);
    const Json parent = all[1];
    for (const std::string& line : made) {
        SCOPED_TRACE(line);
        EXPECT_NE(line.find("(variation of 1)"), std::string::npos);
        const Json v = all[id_of(line)];
        EXPECT_EQ(v.parents, "[1]");
        EXPECT_EQ(v.made, "variation of 1");
        int moved = 0;
        for (int k = 0; k < 16; ++k) {
            EXPECT_LE(std::abs(v.body[std::size_t(k)] - parent.body[std::size_t(k)]), 6) << k;
            moved += v.body[std::size_t(k)] != parent.body[std::size_t(k)];
        }
        EXPECT_GE(moved, 1);
        EXPECT_LE(moved, 3);
    }
    // --amount large reaches further.
    int farthest = 0;
    const std::vector<std::string> large =
        lines_of(lib.out({"vary", "1", "--amount", "large", "--count", "20", "--seed", "1"}));
    all = patches(lib);
    for (const std::string& line : large)
        for (int k = 0; k < 16; ++k)
            farthest = std::max(farthest, std::abs(all[id_of(line)].body[std::size_t(k)] -
                                                   parent.body[std::size_t(k)]));
    EXPECT_GT(farthest, 6);
    EXPECT_LE(farthest, 30);
}

// morph A B: N + 1 lines, the first A and the last B themselves, each step
// between them, every step in the library as "morph 1 -> 2, step k of N";
// --into puts them all into a bank, in order.
TEST_F(BreedCommands, AMorphRunsFromAToBBothEndsIncluded) {
    const std::vector<std::string> made =
        lines_of(lib.out({"morph", "1", "2", "--steps", "4", "--into", "lib:Walk"}));
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(id_of(made.front()), 1);
    EXPECT_EQ(id_of(made.back()), 2);
    std::map<long, Json> all = patches(lib);
    const Json a = all[1], b = all[2];
    EXPECT_EQ(a.parents, "");
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Json s = all[id_of(made[std::size_t(k)])];
        EXPECT_EQ(s.made, "morph 1 -> 2, step " + std::to_string(k) + " of 4");
        EXPECT_EQ(s.parents, "[1,2]");
        expect_sliders_between(s, a, b);
        // The switches: A's before the middle, B's from it.
        EXPECT_EQ(s.body[16], k < 2 ? 0x51 : 0x34);
        EXPECT_EQ(s.body[17], k < 2 ? 0x18 : 0x04);
    }
    const std::vector<std::string> bank = lines_of(lib.out({"bank", "show", "Walk"}));
    ASSERT_GE(bank.size(), 6u);
    EXPECT_EQ(bank[0].substr(0, 7), "A11  1 ");
    EXPECT_EQ(bank[4].substr(0, 7), "A15  2 ");
    EXPECT_EQ(bank[5].substr(0, 6), "A16  -");
}

// cross: every slider of every child within its parents' values, every
// switch setting one parent's; a bank too full for them makes nothing.
TEST_F(BreedCommands, ACrossTakesEachParameterFromWithinItsParents) {
    const std::vector<std::string> made =
        lines_of(lib.out({"cross", "1", "2", "--count", "12", "--seed", "9"}));
    ASSERT_EQ(made.size(), 12u);
    std::map<long, Json> all = patches(lib);
    const Json a = all[1], b = all[2];
    for (const std::string& line : made) {
        SCOPED_TRACE(line);
        const Json c = all[id_of(line)];
        if (c.id > 2) {
            EXPECT_EQ(c.made, "cross of 1 and 2");
            EXPECT_EQ(c.parents, "[1,2]");
        }
        expect_sliders_between(c, a, b);
        // SW1 0x51 / 0x34 and SW2 0x18 / 0x04: each group of bits from one of them.
        const std::pair<int, int> groups[] = {{16, 0x60}, {16, 0x10}, {16, 0x08}, {16, 0x07},
                                              {17, 0x18}, {17, 0x04}, {17, 0x02}, {17, 0x01}};
        for (auto [byte, bits] : groups) {
            const int v = c.body[std::size_t(byte)] & bits;
            EXPECT_TRUE(v == (a.body[std::size_t(byte)] & bits) ||
                        v == (b.body[std::size_t(byte)] & bits))
                << byte << " " << bits;
        }
    }
    // The family of 1: itself first (it has no ancestors), then every child.
    const std::vector<std::string> family = lines_of(lib.out({"find", "--family", "1"}));
    EXPECT_EQ(id_of(family.front()), 1);
    EXPECT_EQ(family.size(), 13u);

    lib.out({"morph", "1", "2", "--steps", "120", "--into", "lib:Full"});
    const std::string count = lib.out({"find", "--limit", "0"});
    Ran r = lib.run({"cross", "1", "2", "--count", "10", "--seed", "3", "--into", "lib:Full"});
    EXPECT_EQ(status_of(r), 2);
    EXPECT_EQ(r.err,
              "tonewright cross: the bank Full has 7 free slots, not 10; nothing was made\n");
    EXPECT_EQ(lib.out({"find", "--limit", "0"}), count);
}

TEST_F(BreedCommands, BadArgumentsAreSaidAndMakeNothing) {
    // Each refusal is one line: "tonewright COMMAND: " and what it says, then,
    // for a fault of the command line, where its help is.
    constexpr bool HELP = true, NO_HELP = false;
    const struct {
        std::vector<std::string> args;
        const char* says;
        bool help;
    } cases[] = {
        {{"vary", "1", "--count", "0"}, "bad value '0' for --count: 1 to 128", HELP},
        {{"vary", "1", "--count", "129"}, "bad value '129' for --count: 1 to 128", HELP},
        {{"vary", "1", "--amount", "huge"},
         "bad value 'huge' for --amount: small, medium, large or 1 to 127",
         HELP},
        {{"vary", "1", "--seed", "-4"}, "bad value '-4' for --seed: a whole number", HELP},
        {{"vary", "1", "--into", "Live"}, "--into takes lib:BANK, a bank of the library", HELP},
        {{"vary", "99"}, "no patch 99 in the library", NO_HELP},
        {{"vary"}, "missing argument", HELP},
        {{"morph", "1"}, "missing argument", HELP},
        {{"morph", "1", "2", "--steps", "128"}, "bad value '128' for --steps: 1 to 127", HELP},
        {{"morph", "1", "nowhere.jno"},
         "nowhere.jno: no such file, and not a library id or FILE:A11",
         NO_HELP},
        {{"cross", "1", "2", "3"}, "unexpected argument '3'", HELP},
        {{"find", "--family", "1", "brass"},
         "--family takes no words and no other option but --json",
         HELP},
        {{"find", "--family", "99"}, "no patch 99 in the library", NO_HELP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        Ran r = lib.run(c.args);
        EXPECT_EQ(status_of(r), 2);
        const std::string program = "tonewright " + c.args[0];
        EXPECT_EQ(r.err, program + ": " + c.says +
                             (c.help ? " (see " + program + " --help)" : std::string()) + "\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(lines_of(lib.out({"find"})).size(), 2u);
}

} // namespace
} // namespace tw::test
