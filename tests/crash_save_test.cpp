// Saving survives the process being killed at any moment: a child saves the
// same name again and again (F10, the name, Enter, Y to the overwrite
// question), alternating two patches, and is killed with SIGKILL at random
// moments. The patch file must always be whole, the old patch or the new one.
#include "core/state.h"
#include "library/library.h"
#include "pc/pc.h"
#include "pc/safe_write.h"
#include "tests/support/headless_host.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::read_file;

constexpr int KILLS = 200;
constexpr const char* NAME = "CRASH";
constexpr const char* FILE_NAME = "CRASH.jno";

const Bytes patch_a = test::patch_file(10, 0x51, 0x0C);
const Bytes patch_b = test::patch_file(90, 0x2A, 0x1F);

void load_record(const Bytes& f) {
    for (int k = 1; k <= 16; ++k)
        data[k] = f[std::size_t(4 + k)];
    data[26] = f[21];
    data[27] = f[22];
}

void power_on() {
    tw::test::reset_pc();
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
}

// F10 with the name, Enter and Y typed as the prompt and the question read them.
int save_with_keys(const char* name) {
    std::string keys = std::string(name) + "\rY";
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::uint8_t code = std::uint8_t(keys[k]);
        headless_host().after(std::int64_t(k + 1) * 1'000,
                              [code] { test::pc().keyboard.push(code); });
    }
    return writeinst();
}

// The child: saves for ever, alternating the two patches; counts its saves.
[[noreturn]] void save_forever(const std::string& dir, std::atomic<long>* saves) {
    if (chdir(dir.c_str()) != 0) _exit(3);
    power_on();
    for (long n = 0;; ++n) {
        load_record(n % 2 ? patch_b : patch_a);
        headless_host().tones.clear();
        if (save_with_keys(NAME) != 1) _exit(4);
        saves->fetch_add(1);
    }
}

class CrashSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        home_ = fs::current_path();
        std::ofstream(dir_ / FILE_NAME, std::ios::binary)
            .write(reinterpret_cast<const char*>(patch_a.data()), std::streamsize(patch_a.size()));
        void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        saves_ = new (shared) std::atomic<long>(0);
    }
    void TearDown() override {
        fs::current_path(home_);
        munmap(saves_, sizeof(std::atomic<long>));
    }

    // Everything in the directory other than the patch file.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != FILE_NAME) names.push_back(e.path().filename().string());
        return names;
    }

    // Starts a saving child, lets it save at least once, kills it after `delay`.
    void kill_one_child(std::chrono::microseconds delay) {
        long before = saves_->load();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) save_forever(dir_.string(), saves_);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (saves_->load() == before && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;
    }

    test::TempDir temp_{"tw-crash"};
    const fs::path dir_ = temp_.path();
    fs::path home_;
    std::atomic<long>* saves_ = nullptr;
};

// How long one save takes on this disk (its flush decides), in microseconds.
int save_time_us(const fs::path& dir) {
    fs::path home = fs::current_path();
    fs::current_path(dir);
    power_on();
    constexpr int SAVES = 10;
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < SAVES; ++k) {
        load_record(k % 2 ? patch_b : patch_a);
        save_with_keys(NAME);
    }
    auto t = std::chrono::steady_clock::now() - t0;
    fs::current_path(home);
    return int(std::chrono::duration_cast<std::chrono::microseconds>(t).count() / SAVES);
}

TEST_F(CrashSaveTest, AKilledSaveLeavesTheOldOrTheNewPatchWhole) {
    // Kills spread over the first few saves of each child, however fast the disk.
    int save_us = save_time_us(dir_);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay_us(0, std::max(300, 4 * save_us));
    int stale_temps = 0;
    int kills_with_temp = 0;
    int seen_a = 0, seen_b = 0;
    for (int k = 0; k < KILLS; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1));
        ASSERT_NO_FATAL_FAILURE(kill_one_child(std::chrono::microseconds(delay_us(random))));
        Bytes now = read_file(dir_ / FILE_NAME);
        ASSERT_TRUE(now == patch_a || now == patch_b)
            << "the patch file holds " << now.size() << " bytes that are neither patch";
        (now == patch_a ? seen_a : seen_b)++;
        std::vector<std::string> left = others();
        for (const std::string& name : left)
            ASSERT_EQ(name.rfind(".CRASH.jno.", 0), 0u)
                << "a file other than a save's temporary: " << name;
        if (int(left.size()) > stale_temps) ++kills_with_temp;
        stale_temps = int(left.size());
    }
    // Both patches were seen: the kills landed at different points of the saving.
    EXPECT_GT(seen_a, 0);
    EXPECT_GT(seen_b, 0);
    EXPECT_GT(saves_->load(), KILLS);

    // A temporary that a kill left behind does not disturb the editor: the
    // listing does not show it, and the next save and load work as ever.
    fs::current_path(dir_);
    power_on();
    ffblk found;
    std::vector<std::string> listed;
    for (int r = findfirst("*.jno", &found, 0); r == 0; r = findnext(&found))
        listed.push_back(found.ff_name);
    EXPECT_EQ(listed, std::vector<std::string>{FILE_NAME});

    load_record(patch_b);
    const std::size_t left_by_kills = others().size();
    EXPECT_EQ(save_with_keys(NAME), 1);
    EXPECT_EQ(read_file(dir_ / FILE_NAME), patch_b);
    // That save cleared away what the killed saves left.
    EXPECT_TRUE(others().empty()) << others().size() << " of " << left_by_kills << " left";
    state_reset();
    headless_host().after(1'000, [] {
        for (char ch : std::string("crash\r"))
            test::pc().keyboard.push(std::uint8_t(ch));
    });
    ASSERT_EQ(getinst(), 1);
    EXPECT_EQ(Bytes(mdata, mdata + 24), patch_b);

    RecordProperty("kills_leaving_a_temporary", kills_with_temp);
    RecordProperty("saves_made", int(saves_->load()));
    std::cout << "[ crash    ] a save takes " << save_us << " us; " << KILLS << " kills over "
              << saves_->load() << " saves; " << kills_with_temp
              << " kill(s) left a temporary file, " << left_by_kills
              << " left in all before the next save\n";
}

} // namespace
} // namespace tw
