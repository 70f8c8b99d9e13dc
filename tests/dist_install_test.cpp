// Installing like any program: the Debian package built from this build,
// unpacked into a temporary root, whose programs run and whose dependencies
// are runtime libraries only; an install to a prefix of one's own; and the
// manual page, which must name every option --help names.
#include "app/tonewright/options.h"
#include "commands/commands.h"
#include "tests/support/e2e_process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <glob.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

const std::string launcher = "libexec/tonewright/tonewright-home";
const std::string desktop_entry = "share/applications/tonewright.desktop";
// Beside the programs: the manual page, the icons, the launcher.
const char* const installed_files[] = {
    "bin/tonewright",
    "bin/junosim",
    "libexec/tonewright/tonewright-home",
    "libexec/tonewright/tonewright-devices",
    "share/applications/tonewright.desktop",
    "share/icons/hicolor/scalable/apps/tonewright.svg",
    "share/icons/hicolor/48x48/apps/tonewright.png",
    "share/man/man1/tonewright.1.gz",
    "share/man/man1/junosim.1.gz",
    "share/doc/tonewright/copyright",
    "share/doc/tonewright/changelog.gz",
};

// A tool of the test set-up (tools/deps.sh test), by its full path.
std::string tool(const char* name) {
    std::string path = program_path(name);
    return path.empty() ? name : path;
}

std::string show(const Ran& r) {
    return describe_status(r.status) + "; standard error: " + r.err;
}

std::vector<std::string> matching(const std::string& pattern) {
    std::vector<std::string> paths;
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (std::size_t k = 0; k < g.gl_pathc; ++k)
            paths.push_back(g.gl_pathv[k]);
    globfree(&g);
    return paths;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The package names of a Depends field: "a (>= 1) | b, c" gives a, b, c.
std::vector<std::string> package_names(const std::string& depends) {
    std::vector<std::string> names;
    std::regex name(R"((^|[,|])\s*([a-z0-9][a-z0-9+.-]*))");
    for (auto it = std::sregex_iterator(depends.begin(), depends.end(), name);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[2]);
    return names;
}

// The installed tree under `prefix`: its files are there, its programs run.
void check_installed(const std::string& prefix, const std::string& launcher_path,
                     const std::string& home) {
    for (const char* f : installed_files)
        EXPECT_TRUE(file_exists(prefix + "/" + f)) << f;
    const auto env = std::vector{quiet_leak_report()};
    Ran version = run_program({prefix + "/bin/tonewright", "--version"}, 10s, env);
    ASSERT_TRUE(version.ok()) << show(version);
    EXPECT_EQ(version.out, "tonewright " TW_VERSION "\n");
    Ran help = run_program({prefix + "/bin/tonewright", "--help"}, 10s, env);
    ASSERT_TRUE(help.ok()) << show(help);
    EXPECT_EQ(help.out, usage_text());
    Ran sim_help = run_program({prefix + "/bin/junosim", "--help"}, 10s, env);
    EXPECT_TRUE(sim_help.ok()) << show(sim_help);

    std::string entry = read_file_text(prefix + "/" + desktop_entry);
    EXPECT_NE(entry.find("\nExec=\"" + launcher_path + "\"\n"), std::string::npos) << entry;
    Ran valid = run_program({tool("desktop-file-validate"), prefix + "/" + desktop_entry}, 10s);
    EXPECT_TRUE(valid.ok() && valid.out.empty()) << valid.out << show(valid);

    // The launcher makes the patch folder on first run and starts the
    // editor found beside it.
    auto home_env = env;
    home_env.emplace_back("HOME", home);
    Ran launched = run_program({prefix + "/" + launcher, "--version"}, 10s, home_env);
    ASSERT_TRUE(launched.ok()) << show(launched);
    EXPECT_EQ(launched.out, "tonewright " TW_VERSION "\n");
    EXPECT_TRUE(is_directory(home + "/Juno-106"));
}

TEST(Package, HoldsTheProgramsAndDependsOnRuntimeLibrariesOnly) {
    TempDir dir("tw-deb");
    Ran built = run_program({TW_CPACK, "-G", "DEB", "--config",
                             std::string(TW_BINARY_DIR) + "/CPackConfig.cmake", "-B", dir.path()},
                            120s);
    ASSERT_TRUE(built.ok()) << built.out << show(built);
    std::vector<std::string> debs = matching(dir / "tonewright_*.deb");
    ASSERT_EQ(debs.size(), 1u) << built.out;

    Ran depends = run_program({tool("dpkg-deb"), "-f", debs[0], "Depends"}, 10s);
    ASSERT_TRUE(depends.ok()) << show(depends);
    std::vector<std::string> names = package_names(depends.out);
    std::set<std::string> got(names.begin(), names.end());
    for (const char* lib :
         {"libsdl2-2.0-0", "librtmidi6", "libpng16-16", "libcups2", "libsndfile1"})
        EXPECT_TRUE(got.count(lib)) << lib << " missing from: " << depends.out;
    for (const std::string& n : names) {
        EXPECT_EQ(n.rfind("lib", 0), 0u) << n << " is no runtime library: " << depends.out;
        EXPECT_EQ(n.find("-dev"), std::string::npos) << n;
    }

    // Debian's own checks of a package: no error (E:) line; its licence is
    // the MIT licence of the repository.
    Ran checked = run_program({tool("lintian"), "--no-tag-display-limit", debs[0]}, 120s);
    EXPECT_TRUE(checked.ok()) << checked.out << show(checked);
    EXPECT_EQ(checked.out.find("E: "), std::string::npos) << checked.out;

    std::string root = dir / "root";
    Ran unpacked = run_program({tool("dpkg-deb"), "-x", debs[0], root}, 30s);
    ASSERT_TRUE(unpacked.ok()) << show(unpacked);
    check_installed(root + "/usr", "/usr/" + launcher, dir / "home");
    const std::string copyright = read_file_text(root + "/usr/share/doc/tonewright/copyright");
    EXPECT_NE(copyright.find("License: Expat"), std::string::npos) << copyright;
    EXPECT_NE(read_file_text(std::string(TW_SOURCE_DIR) + "/LICENSE").find("MIT License"),
              std::string::npos);
}

// make install PREFIX=... and cmake --install --prefix: the desktop entry
// names the launcher where it was installed.
TEST(Install, APrefixOfOnesOwnGetsEverythingAndADesktopEntryNamingIt) {
    TempDir dir("tw-install");
    std::string prefix = dir / "prefix";
    Ran installed = run_program({TW_CMAKE, "--install", TW_BINARY_DIR, "--prefix", prefix}, 60s);
    ASSERT_TRUE(installed.ok()) << installed.out << show(installed);
    check_installed(prefix, prefix + "/" + launcher, dir / "home");
}

// A manual page as plain text: no font changes, hyphens as they are typed.
std::string page_text(const std::string& page) {
    std::string plain = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(plain, std::regex(R"(\\-)"), "-");
}

// `word` stands in `text` on its own: not as a part of a longer name (F1 in
// F10, --midi in --midi-in).
bool has_word(const std::string& text, const std::string& word) {
    auto part = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-'; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        std::size_t end = at + word.size();
        if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end])))
            return true;
    }
    return false;
}

struct ManualPage {
    const char* name;
    std::string program; // this build's
    const char* page;    // in the source tree
};

void PrintTo(const ManualPage& m, std::ostream* os) {
    *os << m.page;
}

class ManualPages : public ::testing::TestWithParam<ManualPage> {};

// Every option a program's --help lists, also ones added later, is in its
// manual page, and the page is well-formed.
TEST_P(ManualPages, NameEveryOptionThatHelpLists) {
    const ManualPage& m = GetParam();
    const std::string page_path = std::string(TW_SOURCE_DIR) + "/" + m.page;
    std::string page = read_file_text(page_path);
    ASSERT_FALSE(page.empty()) << page_path;
    std::string plain = page_text(page);
    Ran help = run_program({m.program, "--help"}, 10s, {quiet_leak_report()});
    ASSERT_TRUE(help.ok()) << show(help);
    std::regex option(R"(--[a-z][a-z0-9-]*)");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    EXPECT_GE(options.size(), 5u) << help.out;
    for (const std::string& o : options)
        EXPECT_TRUE(has_word(plain, o)) << o << " is not in " << page_path;
    for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS"})
        EXPECT_NE(page.find(section), std::string::npos) << section;

    Ran groff = run_program({tool("groff"), "-man", "-ww", "-z", page_path}, 10s);
    EXPECT_TRUE(groff.ok() && groff.err.empty()) << show(groff);
}

INSTANTIATE_TEST_SUITE_P(
    Dist, ManualPages,
    ::testing::Values(ManualPage{"tonewright", tonewright_program(), "dist/tonewright.1"},
                      ManualPage{"junosim", junosim_program(), "dist/junosim.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The README and the manual page name every command as "tonewright NAME",
// and every option of the editor and of each command, read from the tables
// the program parses with: a command or option added later without its
// documentation fails here.
TEST(Documentation, ReadmeAndManualPageNameEveryCommandAndOption) {
    struct Doc {
        const char* path;
        bool roff;
    };
    const Doc docs[] = {{"README.md", false}, {"dist/tonewright.1", true}};
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.path);
        std::string text = read_file_text(std::string(TW_SOURCE_DIR) + "/" + d.path);
        ASSERT_FALSE(text.empty());
        if (d.roff) text = page_text(text);
        std::vector<std::string> options = option_names();
        for (const CommandForm* c : all_commands()) {
            EXPECT_NE(text.find(std::string("tonewright ") + c->name), std::string::npos)
                << "command " << c->name;
            for (const std::string& o : command_options(*c))
                options.push_back(o);
        }
        for (const std::string& o : options)
            EXPECT_TRUE(has_word(text, o)) << o;
    }
}

// Every key --help names is in the editor's page under KEYS, also keys added
// later, and the page tells its files.
TEST(ManualPage, TheEditorsPageHasEveryKeyThatHelpNames) {
    std::string page = read_file_text(std::string(TW_SOURCE_DIR) + "/dist/tonewright.1");
    std::size_t keys_at = page.find(".SH KEYS");
    ASSERT_NE(keys_at, std::string::npos);
    EXPECT_NE(page.find(".SH FILES"), std::string::npos);
    std::string keys = page_text(page.substr(keys_at, page.find(".SH ", keys_at + 1) - keys_at));
    std::string help = usage_text();
    std::size_t help_keys = help.find("Keys:");
    ASSERT_NE(help_keys, std::string::npos) << help;
    help.erase(0, help_keys);
    std::regex key(
        R"(\b(?:(?:Shift|Ctrl|Alt)\+)?(?:F1[0-2]|F[1-9]|PrtSc|PgUp|PgDn|Home|End|Ins|Del)\b)");
    int named = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), key);
         it != std::sregex_iterator(); ++it, ++named)
        EXPECT_TRUE(has_word(keys, it->str())) << it->str() << " is not under KEYS";
    EXPECT_GE(named, 10);
}

} // namespace
// `make run` builds the two programs only (a first start does not wait for
// the tests and benchmarks to build); `make test` builds every target.
TEST(Make, RunBuildsOnlyTheProgramsAndTestBuildsEverything) {
    const struct {
        const char* target;
        const char* build_line; // the line that builds
    } cases[] = {
        {"run", "cmake --build build -j 3 --target tonewright junosim\n"},
        {"test", "cmake --build build -j 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Ran r = run_program({tool("make"), "-n", "-C", TW_SOURCE_DIR, "JOBS=3", c.target}, 30s);
        ASSERT_TRUE(r.ok()) << show(r);
        EXPECT_NE(r.out.find(c.build_line), std::string::npos) << r.out;
    }
}

} // namespace tw::test
