// What the patch library tests share: a freshly started PC with graphics on,
// a temporary directory of their own as the current directory, files in it,
// and keys typed at steps of the virtual clock.
#pragma once

#include "core/state.h"
#include "library/library.h"
#include "pc/pc.h"
#include "pc/safe_write.h"
#include "tests/support/display_fixture.h"
#include "tests/support/headless_host.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tw::test {

// One key as the keyboard delivers it: a code, or 0 and a scan code.
struct Key {
    std::uint8_t code;
    bool extended = false;
};
inline Key ext(std::uint8_t scan) {
    return {scan, true};
}

// Keys and checks, one per step of the virtual clock. A step runs when the
// program waits, so a check sees the screen as the user does before the next
// key. Steps are a second apart: a beep's 10 ms never reach the next one.
class Script {
  public:
    // Steps from `start_us` on (the current time by default).
    explicit Script(std::int64_t start_us = headless_host().now_us()) : t_(start_us) {}

    static constexpr std::int64_t STEP_US = 1'000'000;

    Script& key(Key k) {
        return then([k] {
            if (k.extended)
                test::pc().keyboard.push_extended(k.code);
            else
                test::pc().keyboard.push(k.code);
        });
    }
    Script& keys(const std::vector<Key>& ks) {
        for (Key k : ks)
            key(k);
        return *this;
    }
    Script& type(const std::string& text) {
        for (char ch : text)
            key({static_cast<std::uint8_t>(ch)});
        return *this;
    }
    Script& then(std::function<void()> action) {
        t_ += STEP_US;
        headless_host().at(t_, std::move(action));
        return *this;
    }

  private:
    std::int64_t t_;
};

class LibraryTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        setfillstyle(1, 0);
        setcolor(color::cyan);

        ASSERT_FALSE(dir_.empty());
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    void TearDown() override {
        std::filesystem::current_path(home_);
        std::error_code ec;
        // A test may have taken the write bit away; the directory goes after this.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }

    // The names in the temporary directory, sorted.
    std::vector<std::string> entries() const { return temp_.files(); }

    TempDir temp_{"tw-library"};
    const std::string dir_ = temp_.path();

  private:
    std::filesystem::path home_;
};

} // namespace tw::test
