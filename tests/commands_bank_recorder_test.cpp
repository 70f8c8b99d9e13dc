// The editor's --bank: every whole patch dump that passes from the port to
// the editor is stored in its slot of the bank file, and the editor gets
// every byte as it came.
#include "bank/bank.h"
#include "commands/bank_recorder.h"
#include "pc/safe_write.h"
#include "tests/support/patch_files.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

std::vector<std::string> told;
void tell(const std::string& line) {
    told.push_back(line);
}

TEST(BankRecorder, StoresEveryDumpInItsSlotAndPassesEveryByte) {
    test::TempDir dir("tw-recorder");
    const std::string path = dir / "b.syx";
    PatchBody a{}, b{};
    a.fill(5);
    b.fill(9);
    PatchMessage to_a21 = dump_message(8, a), to_b11 = dump_message(64, b);
    test::Bytes stream = {0xC0, 0x08};
    stream.insert(stream.end(), to_a21.begin(), to_a21.end());
    stream.insert(stream.end(), {0xF0, 0x41, 0x30, 0x00, 0x09, 0x01, 0xC0, 0x09}); // cut short
    stream.insert(stream.end(), to_b11.begin(), to_b11.end());

    auto script = std::make_unique<test::ScriptTransport>();
    test::ScriptTransport* port = script.get();
    script->at(0, stream);
    BankKeeper keeper;
    std::string error, skipped;
    ASSERT_TRUE(keeper.open(path, error, skipped)) << error;
    told.clear();
    BankRecorder recorder(std::move(script), std::move(keeper), tell);
    test::Bytes passed;
    std::uint8_t byte = 0;
    while (recorder.receive(byte))
        passed.push_back(byte);
    EXPECT_EQ(passed, stream);

    BankRead read;
    ASSERT_TRUE(load_bank(path, read, error)) << error;
    EXPECT_EQ(read.bank.count(), 2);
    EXPECT_EQ(read.bank.slot[8], a);
    EXPECT_EQ(read.bank.slot[64], b);
    EXPECT_TRUE(told.empty());

    // A write that fails is told once; the editor goes on, and the file keeps what it had.
    PatchMessage to_a11 = dump_message(0, a), to_a12 = dump_message(1, b);
    port->at(0, test::Bytes(to_a11.begin(), to_a11.end()));
    port->at(0, test::Bytes(to_a12.begin(), to_a12.end()));
    safe_write_faults.fail_at = SaveStep::write;
    passed.clear();
    while (recorder.receive(byte))
        passed.push_back(byte);
    safe_write_reset();
    EXPECT_EQ(passed.size(), 48u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("cannot write " + path), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("A11 is not in the bank"), std::string::npos) << told[0];
    ASSERT_TRUE(load_bank(path, read, error)) << error;
    EXPECT_EQ(read.bank.count(), 2);
}

} // namespace
} // namespace tw
