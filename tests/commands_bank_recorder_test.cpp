// The editor's --bank: every whole patch dump that passes from the port to
// the editor is stored in its slot of the bank file, and the editor gets
// every byte as it came.
#include "bank/bank.h"
#include "bank/slot.h"
#include "commands/bank_recorder.h"
#include "host/midi/midi_receive_queue.h"
#include "host/midi/raw/raw_transport.h"
#include "patchlib/library_recorder.h"
#include "patchlib/patch_library.h"
#include "pc/mpu401.h"
#include "pc/safe_write.h"
#include "tests/support/e2e_process.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_fixture.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/recorder_scenes.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// The recorder tells on its writing thread, also while a test reads.
std::mutex told_mutex;
std::vector<std::string> told_lines;
void tell(const std::string& line) {
    std::lock_guard<std::mutex> lock(told_mutex);
    told_lines.push_back(line);
}
std::vector<std::string> told() {
    std::lock_guard<std::mutex> lock(told_mutex);
    return told_lines;
}
void forget_told() {
    std::lock_guard<std::mutex> lock(told_mutex);
    told_lines.clear();
}

// A recorder on the bank file `path` (made at the first dump), nothing told yet.
std::unique_ptr<BankRecorder> recorder_on(const std::string& path,
                                          std::unique_ptr<MidiTransport> port) {
    BankKeeper keeper;
    std::string error, skipped;
    EXPECT_TRUE(keeper.open(path, error, skipped)) << error;
    forget_told();
    return std::make_unique<BankRecorder>(std::move(port), std::move(keeper), tell);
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
    std::unique_ptr<BankRecorder> recorder_made = recorder_on(path, std::move(script));
    BankRecorder& recorder = *recorder_made;
    std::string error;
    test::Bytes passed;
    std::uint8_t byte = 0;
    while (recorder.receive(byte))
        passed.push_back(byte);
    recorder.drain();
    EXPECT_EQ(passed, stream);

    BankRead read;
    ASSERT_TRUE(load_bank(path, read, error)) << error;
    EXPECT_EQ(read.bank.count(), 2);
    EXPECT_EQ(read.bank.slot[8], a);
    EXPECT_EQ(read.bank.slot[64], b);
    EXPECT_TRUE(told().empty());

    // A write that fails is told once; the editor goes on, the file keeps what it had, and
    // the dumps are kept and written once the file can be written again.
    PatchMessage to_a11 = dump_message(0, a), to_a12 = dump_message(1, b);
    port->at(0, test::Bytes(to_a11.begin(), to_a11.end()));
    port->at(0, test::Bytes(to_a12.begin(), to_a12.end()));
    safe_write_faults.fail_at = SaveStep::write;
    passed.clear();
    while (recorder.receive(byte))
        passed.push_back(byte);
    recorder.drain();
    EXPECT_EQ(passed.size(), 48u);
    std::vector<std::string> lines = told();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot write " + path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("A11 is not in the bank"), std::string::npos) << lines[0];
    ASSERT_TRUE(load_bank(path, read, error)) << error;
    EXPECT_EQ(read.bank.count(), 2);

    safe_write_reset();
    ASSERT_TRUE(test::poll_until([&] { return told().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(told()[1], path + " written again: every dump received is in it");
    ASSERT_TRUE(load_bank(path, read, error)) << error;
    EXPECT_EQ(read.bank.count(), 4);
    EXPECT_EQ(read.bank.slot[0], a);
    EXPECT_EQ(read.bank.slot[1], b);
    EXPECT_EQ(recorder.finish(), 0u);
    EXPECT_EQ(told().size(), 2u);
}

// A file that still cannot be written when the editor ends: the last try
// fails, and every slot whose dump is lost is named, once, in the order the
// dumps came.
TEST(BankRecorder, NamesEverySlotItCouldNotWriteByTheEnd) {
    test::TempDir dir("tw-recorder");
    const std::string path = dir / "b.syx";
    auto script = std::make_unique<test::ScriptTransport>();
    for (const auto& [k, slot] : {std::pair{1, 9}, {2, 0}, {3, 9}}) // A22, A11, A22 again
        script->at(0, test::numbered_dump(k, slot));
    safe_write_faults.fail_at = SaveStep::rename;
    std::unique_ptr<BankRecorder> recorder_made = recorder_on(path, std::move(script));
    BankRecorder& recorder = *recorder_made;
    std::uint8_t byte = 0;
    while (recorder.receive(byte)) {
    }
    recorder.drain();
    EXPECT_EQ(recorder.finish(), 2u);
    safe_write_reset();
    const std::vector<std::string> lines = told();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("A22 is not in the bank yet"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1],
              path + " could not be written: the dumps received for A22, A11 are not in it");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The body of test::numbered_dump(k, slot).
PatchBody numbered_body(int k) {
    const test::Bytes d = test::numbered_dump(k, 0);
    PatchBody b{};
    std::copy(d.begin() + 5, d.begin() + 5 + std::ptrdiff_t(b.size()), b.begin());
    return b;
}

Bank bank_in(const std::string& path) {
    BankRead read;
    std::string error;
    if (!load_bank(path, read, error)) return Bank{};
    return read.bank;
}

std::size_t library_patches(const std::string& path) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
    std::int64_t n = 0;
    return lib && lib->count(n, error) ? std::size_t(n) : 0;
}

// No one reads the port (the editor shows a screen that reads none, such as
// its intro), and a flood of other traffic far past the port's queue comes
// between the dumps: every dump is stored all the same, and so by the
// library's recorder in front of it, as the editor stands them.
TEST(BankRecorder, StoresEveryDumpAsItArrivesWhileNothingReadsThePort) {
    test::TempDir dir("tw-recorder");
    const std::string path = dir / "b.syx", library = dir / "lib.sqlite";
    const std::string fifo = dir / "midi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error, notice, skipped;
    auto port = RawTransport::open(nullptr, fifo, MidiDirection::In, error, notice);
    ASSERT_TRUE(port) << error;
    BankKeeper keeper;
    ASSERT_TRUE(keeper.open(path, error, skipped)) << error;
    forget_told();
    constexpr int DUMPS = 300; // slots A11.. over and over: the last of each is kept
    Bank expected{};
    for (int k = 0; k < DUMPS; ++k)
        expected.slot[std::size_t(k % BANK_SLOTS)] = numbered_body(k);
    {
        auto bank = std::make_unique<BankRecorder>(std::move(port), std::move(keeper), tell);
        BankRecorder* bank_recorder = bank.get();
        LibraryRecorder recorder(std::move(bank), library, {});
        ASSERT_NO_FATAL_FAILURE(test::dumps_among_flood_until(fifo, DUMPS, recorder, [&] {
            bank_recorder->drain();
            recorder.drain();
            return bank_in(path).slot == expected.slot &&
                   library_patches(library) == std::size_t(DUMPS);
        }));
    }
    EXPECT_EQ(bank_in(path).slot, expected.slot);
    EXPECT_EQ(bank_in(path).count(), BANK_SLOTS);
    EXPECT_EQ(library_patches(library), std::size_t(DUMPS));
    EXPECT_TRUE(told().empty());
}

class BankRecorderBehindTheScreens : public test::LibraryTest {};

// Dumps that come while the library screen is open (it reads no MIDI) are in
// the bank file before ESC, and in the library too, with both recorders in
// front of the port.
TEST_F(BankRecorderBehindTheScreens, DumpsArrivingWhileTheLibraryScreenIsOpenAreStoredBeforeEsc) {
    const std::string path = dir_ + "/b.syx", library = dir_ + "/lib.sqlite";
    auto script = std::make_unique<test::ScriptTransport>();
    test::ScriptTransport* port = script.get();
    BankKeeper keeper;
    std::string error, skipped;
    ASSERT_TRUE(keeper.open(path, error, skipped)) << error;
    forget_told();
    auto bank = std::make_unique<BankRecorder>(std::move(script), std::move(keeper), tell);
    BankRecorder* bank_recorder = bank.get();
    LibraryRecorder recorder(std::move(bank), library, {});
    test::FakeLibrary screen_library;
    Bank before_esc{};
    std::size_t kept_before_esc = 0;
    test::dumps_while_library_screen_open(recorder, *port, screen_library, [&] {
        bank_recorder->drain();
        recorder.drain();
        before_esc = bank_in(path);
        kept_before_esc = library_patches(library);
    });
    EXPECT_EQ(before_esc.count(), 20);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(before_esc.slot[std::size_t(k)], numbered_body(k)) << slot_name(k);
    EXPECT_EQ(kept_before_esc, 20u);
    EXPECT_TRUE(told().empty());
    test::pc().mpu.connect(nullptr);
}

} // namespace
} // namespace tw
