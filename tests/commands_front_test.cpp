// The command front: one parser for every command's line, and the lists
// --help makes of the forms.
#include "app/tonewright/options.h"
#include "commands/commands.h"
#include "tests/support/e2e_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

using namespace std::chrono_literals;

// A bank command and a library command, as the real ones are made.
const CommandForm bank_form{
    .name = "send", .operands = "FILE", .options = "--patch --midi --channel --library"};
const CommandForm library_form{.name = "find", .most = 3, .options = "--tag --json --library"};

struct FrontCase {
    const CommandForm* form;
    std::vector<std::string> args;
    // The operands and options parsed, as parsed() gives them, or the error line.
    std::string result;
};

std::string parsed(const CommandArgs& a) {
    std::string s = "files=";
    for (const auto& f : a.files)
        s += "[" + f + "]";
    for (const auto& [name, value] : a.values)
        s += " " + name + (value.empty() ? "" : "=" + value);
    return s + (a.help ? " help" : "");
}

const FrontCase front_cases[] = {
    {&bank_form,
     {"a.syx", "--patch", "A12", "--channel=3"},
     "files=[a.syx] --patch=A12 --channel=3"},
    {&library_form, {"brass", "--tag", "lead", "--json"}, "files=[brass] --tag=lead --json"},
    // "--" ends the options: what follows is an operand even when it looks like one.
    {&library_form, {"--", "--json", "-x"}, "files=[--json][-x]"},
    {&bank_form, {"--", "-a.syx"}, "files=[-a.syx]"},
    // A value may begin with one dash, never with two.
    {&library_form, {"--tag", "-1"}, "files= --tag=-1"},
    {&library_form,
     {"--tag", "--json"},
     "tonewright find: option '--tag' needs a value (see tonewright find --help)"},
    {&bank_form,
     {"a.syx", "--patch="},
     "tonewright send: option '--patch' needs a value (see tonewright send --help)"},
    // Every form answers -h and --help, and --help takes no value.
    {&bank_form, {"-h"}, "files= help"},
    {&library_form, {"--help"}, "files= --help help"},
    {&bank_form,
     {"--help=1"},
     "tonewright send: option '--help' takes no value (see tonewright send --help)"},
    {&library_form,
     {"--json=yes"},
     "tonewright find: option '--json' takes no value (see tonewright find --help)"},
    // Single-dash words are unknown options, for every form.
    {&library_form, {"-x"}, "tonewright find: unknown option '-x' (see tonewright find --help)"},
    {&bank_form,
     {"a.syx", "-V"},
     "tonewright send: unknown option '-V' (see tonewright send --help)"},
    // An option of the table the form does not take is unknown to it.
    {&bank_form,
     {"a.syx", "--json"},
     "tonewright send: unknown option '--json' (see tonewright send --help)"},
    {&library_form,
     {"--patch", "A11"},
     "tonewright find: unknown option '--patch' (see tonewright find --help)"},
    {&bank_form,
     {"a.syx", "--patch", "C11"},
     "tonewright send: bad value 'C11' for --patch: A11 to B88 (see tonewright send --help)"},
    {&bank_form, {}, "tonewright send: missing argument (see tonewright send --help)"},
    {&bank_form,
     {"a", "b"},
     "tonewright send: unexpected argument 'b' (see tonewright send --help)"},
    {&library_form,
     {"a", "b", "c", "d"},
     "tonewright find: unexpected argument 'd' (see tonewright find --help)"},
    // The help answers before the count of operands is looked at.
    {&bank_form, {"a", "b", "--help"}, "files=[a][b] --help help"},
};

TEST(CommandFront, OneParserForEveryForm) {
    for (const FrontCase& t : front_cases) {
        std::string line = t.form->name;
        for (const auto& a : t.args)
            line += " " + a;
        SCOPED_TRACE(line);
        CommandArgs a;
        std::string error;
        EXPECT_EQ(parse_command_args(*t.form, t.args, a, error) ? parsed(a) : error, t.result);
    }
}

// How many operands a form takes is read from its operands, as --help's
// list shows them; a form whose operands cannot say it gives the most.
TEST(CommandFront, TheOperandsSayHowManyAFormTakes) {
    const struct {
        const char* operands;
        std::size_t most_given;
        std::size_t least, most;
    } cases[] = {
        {"", 0, 0, 0},
        {"FILE", 0, 1, 1},
        {"BANK.syx DIR", 0, 2, 2},
        {"PATCH...", 0, 1, SIZE_MAX},
        {"PATCH TAG...", 0, 2, SIZE_MAX},
        {"[WORDS...]", 0, 0, SIZE_MAX},
        {"PATCH [NAME]", 0, 1, 2},
        {"list|show|put", 4, 1, 4},
    };
    for (const auto& c : cases) {
        const CommandForm form{.name = "x", .operands = c.operands, .most = c.most_given};
        const OperandCount n = operand_count(form);
        EXPECT_EQ(n.least, c.least) << c.operands;
        EXPECT_EQ(n.most, c.most) << c.operands;
    }
}

// An option a form names and the table does not have could never be given.
TEST(CommandFront, EveryOptionAFormNamesIsOneOfTheTable) {
    const std::vector<std::string> table = all_option_names();
    std::vector<std::string> names = option_names();
    for (const CommandForm* c : all_commands()) {
        EXPECT_NE(c->run, nullptr) << c->name;
        for (const std::string& o : command_options(*c))
            EXPECT_NE(std::find(table.begin(), table.end(), o), table.end()) << c->name << " " << o;
    }
    for (const std::string& o : names)
        EXPECT_NE(std::find(table.begin(), table.end(), o), table.end()) << o;
}

// The lists made of the forms: within 80 columns, every command once.
TEST(CommandFront, TheListsOfCommandsFitTheTerminalAndNameEveryCommand) {
    const std::string list = commands_usage(Section::bank) + commands_usage(Section::library);
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
        EXPECT_LE(line.size(), 80u) << line;
    for (const CommandForm* c : all_commands()) {
        EXPECT_NE(list.find("  tonewright " + std::string(c->name) + " "), std::string::npos)
            << c->name;
        EXPECT_NE(usage_text().find(command_line(*c)), std::string::npos) << c->name;
    }
}

// Every --help within 80 columns, the editor's and each command's, with
// every word of the exit statuses kept.
TEST(CommandFront, EveryHelpFitsTheTerminal) {
    std::vector<std::pair<std::string, std::string>> helps = {{"tonewright", usage_text()}};
    for (const CommandForm* c : all_commands())
        helps.emplace_back(c->name, command_help(*c));
    for (const auto& [name, help] : helps) {
        std::istringstream in(help);
        for (std::string line; std::getline(in, line);)
            EXPECT_LE(line.size(), 80u) << name << ": " << line;
    }
    for (const CommandForm* c : all_commands()) {
        std::string words = c->status, said = command_help(*c);
        std::replace(words.begin(), words.end(), '\n', ' ');
        said = said.substr(said.rfind("Exit status: ") + 13);
        std::replace(said.begin(), said.end(), '\n', ' ');
        EXPECT_EQ(said, words + " ") << c->name;
    }
}

// tonewright runs the library's commands with SQLite and the C library only:
// no window, MIDI, sound, printer or picture library is loaded for them.
TEST(CommandFront, TonewrightLoadsNoLibraryOfTheWindowMidiSoundOrPrinter) {
    test::Ran ldd = test::run_program({test::program_path("ldd"), test::tonewright_program()}, 10s);
    ASSERT_TRUE(ldd.ok()) << ldd.err;
    EXPECT_NE(ldd.out.find("libsqlite3"), std::string::npos) << ldd.out;
    for (const char* lib : {"libSDL2", "libX11", "libasound", "libjack", "librtmidi", "libpulse",
                            "libcups", "libsndfile", "libpng", "libwayland"})
        EXPECT_EQ(ldd.out.find(lib), std::string::npos) << lib << " in:\n" << ldd.out;
}

// What tonewright does not run itself, tonewright-devices runs with the same
// arguments: the same output, messages and exit status as running it.
TEST(CommandFront, TheRestIsTonewrightDevicesWithTheSameArguments) {
    const std::string devices = std::string(TW_BINARY_DIR) + "/tonewright-devices";
    const std::vector<std::vector<std::string>> lines = {
        {"--help"},
        {"--version"},
        {"-V"},
        {"--bogus"},
        {"extra"},
        {"capture"},
        {"send", "--help"},
        {"show", "x.syx", "--bogus"},
        {"find", "--bogus"},
        {"bank", "--help"},
    };
    const auto env = std::vector{test::quiet_leak_report()};
    for (const auto& args : lines) {
        std::string line;
        for (const auto& a : args)
            line += " " + a;
        SCOPED_TRACE(line);
        std::vector<std::string> front{test::tonewright_program()}, direct{devices};
        front.insert(front.end(), args.begin(), args.end());
        direct.insert(direct.end(), args.begin(), args.end());
        const test::Ran a = test::run_program(front, 20s, env),
                        b = test::run_program(direct, 20s, env);
        ASSERT_TRUE(a.ended && b.ended);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
    }
}

// Without tonewright-devices beside it or in libexec/tonewright, tonewright
// still runs the library's commands and says why the rest cannot run.
TEST(CommandFront, WithoutTonewrightDevicesTheRestSaysWhyAndFails) {
    test::TempDir dir("tw-front");
    ASSERT_FALSE(dir.path().empty());
    std::filesystem::create_directories(dir / "bin");
    const std::string alone = dir / "bin/tonewright";
    std::filesystem::copy_file(test::tonewright_program(), alone);
    const auto env = std::vector{test::quiet_leak_report()};
    const test::Ran version = test::run_program({alone, "--version"}, 10s, env);
    EXPECT_TRUE(version.ok()) << version.err;
    const test::Ran find_help = test::run_program({alone, "find", "--help"}, 10s, env);
    EXPECT_TRUE(find_help.ok()) << find_help.err;
    const test::Ran help = test::run_program({alone, "--help"}, 10s, env);
    ASSERT_TRUE(help.ended);
    EXPECT_EQ(test::describe_status(help.status), "exit status 1");
    EXPECT_EQ(help.out, "");
    EXPECT_NE(help.err.find("tonewright: cannot start " + dir.path()), std::string::npos)
        << help.err;
    EXPECT_NE(help.err.find("tonewright-devices: No such file or directory"), std::string::npos)
        << help.err;
}

} // namespace
} // namespace tw
