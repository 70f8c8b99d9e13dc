// The real tonewright running a command (capture, restore, send ...) as an
// owner runs it, and the banks the end-to-end tests compare with.
#pragma once

#include "bank/bank.h"
#include "sim/juno.h"
#include "tests/support/e2e_editor.h"
#include "tests/support/e2e_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

namespace tw::test {

inline PatchBody body_of(const JunoPanel& p) {
    PatchBody b{};
    for (int k = 0; k < 16; ++k)
        b[std::size_t(k)] = p.slider[std::size_t(k)];
    b[16] = p.sw1;
    b[17] = p.sw2;
    return b;
}

// junosim's memory at power-on, as a bank.
inline Bank factory_bank() {
    Bank b;
    for (int s = 0; s < BANK_SLOTS; ++s)
        b.slot[s] = body_of(juno_bank_patch(s));
    return b;
}

// Another bank of 128 patches, none as junosim's memory holds it.
inline Bank other_bank() {
    Bank b = factory_bank();
    for (int s = 0; s < BANK_SLOTS; ++s) {
        (*b.slot[s])[0] = std::uint8_t((s * 7 + 3) & 0x7F);
        (*b.slot[s])[15] = std::uint8_t(127 - s);
    }
    return b;
}

inline int exit_status(const std::optional<int>& st) {
    return st && WIFEXITED(*st) ? WEXITSTATUS(*st) : -1;
}

// tonewright with a command, in `dir`; standard input a pipe when asked.
// `before` goes in front of the program (a program that runs it, such as
// setpriv for another user).
struct Command {
    Child child;
    bool start(const TempDir& dir, const std::string& name, const std::vector<std::string>& args,
               bool input, const std::vector<std::pair<std::string, std::string>>& env = {},
               const std::vector<std::string>& before = {}) {
        ChildOptions o;
        o.argv = before;
        o.argv.push_back(tonewright_program());
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.cwd = dir.path();
        o.env = env;
        o.env.push_back(quiet_leak_report());
        o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
        o.stdin_pipe = input;
        o.out_path = dir / (name + ".out");
        o.err_path = dir / (name + ".err");
        std::string error;
        bool ok = child.start(o, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    bool shows(const std::string& text, Millis timeout = std::chrono::seconds(20)) {
        return poll_until([&] { return child.out().find(text) != std::string::npos; }, timeout,
                          Millis(5));
    }
};

struct CommandResult {
    int status;
    std::string out, err;
};

inline CommandResult run(const TempDir& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& before = {}) {
    Command c;
    if (!c.start(dir, "run", args, false, {}, before)) return {-1, "", ""};
    int st = exit_status(c.child.wait_exit(std::chrono::seconds(20)));
    return {st, c.child.out(), c.child.err()};
}

// `restore r.syx --from B87` through `port`, junosim the synthesizer: each
// patch send taken (a JACK port delivers it in its next cycle), then WRITE
// and the slot's button, and each slot verified.
inline void
restore_two_slots_verified(const TempDir& dir, Junosim& juno, const std::string& port,
                           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    Command r;
    ASSERT_TRUE(
        r.start(dir, "restore", {"restore", "r.syx", "--from", "B87", "--midi", port}, true, env));
    std::size_t received = juno.received().size();
    for (const char* slot : {"B87", "B88"}) {
        ASSERT_TRUE(r.shows(std::string(slot) + " sent:")) << r.child.out() << r.child.err();
        ASSERT_TRUE(poll_until([&] { return juno.received().size() == received + 1; },
                               std::chrono::seconds(10)));
        ++received;
        juno.command(std::string("write ") + slot);
        juno.command(std::string("patch ") + slot);
        ASSERT_TRUE(r.shows(std::string(slot) + " verified")) << r.child.out();
    }
    EXPECT_EQ(exit_status(r.child.wait_exit(std::chrono::seconds(10))), 0);
    EXPECT_EQ(lines_of(r.child.out()).back(),
              "restore: 2 sent, 2 verified, 0 moved on unverified, 0 skipped");
}

} // namespace tw::test
