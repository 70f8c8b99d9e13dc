// The tests never read or write the owner's own files: a run of the test
// program keeps its library, preferences and data in a folder of its own,
// whether tools/test.sh started it (which names one, TW_TEST_RUN_DIR) or a
// developer runs build/tonewright_tests by hand. Set before any test runs, so
// every program a test starts inherits it; a test that needs another value
// sets its own.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivateHome {
    std::string made; // the folder made here, removed at the end; empty when given

    PrivateHome() {
        std::string dir;
        if (const char* given = std::getenv("TW_TEST_RUN_DIR"); given && *given == '/') {
            dir = given;
        } else {
            std::string name = (std::filesystem::temp_directory_path() / "tonewright-tests.XXXXXX");
            if (!::mkdtemp(name.data())) return; // the owner's files stay unread: nothing set
            dir = made = name;
        }
        // Only where the run has not chosen already (tools/test.sh names the library).
        ::setenv("TONEWRIGHT_LIBRARY", (dir + "/library.sqlite").c_str(), 0);
        ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    }
    ~PrivateHome() {
        std::error_code ec;
        if (!made.empty()) std::filesystem::remove_all(made, ec);
    }
};

const PrivateHome private_home;

} // namespace
