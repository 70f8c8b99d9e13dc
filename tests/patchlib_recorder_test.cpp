// The editor's received patches go into the library in front of the port:
// the editor gets every byte as it came, and a library that cannot be
// written is told once while the editor goes on.
#include "bank/slot.h"
#include "host/midi/midi_receive_queue.h"
#include "host/midi/raw/raw_transport.h"
#include "mainloop/mainloop.h"
#include "patchlib/library_recorder.h"
#include "patchlib/patch_library.h"
#include "pc/keyboard.h"
#include "pc/mpu401.h"
#include "tests/support/e2e_process.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_checks.h"
#include "tests/support/library_fixture.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/recorder_scenes.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <ctime>
#include <filesystem>

namespace tw {
namespace {

// The lines a recorder tells, kept from its port's reader thread.
struct Told {
    std::mutex m;
    std::vector<std::string> lines;
    LibraryRecorder::Trouble sink() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m);
            lines.push_back(line);
        };
    }
};

// Every byte the recorder has for the editor, onto `passed`; then its writes wait to land.
void read_all(LibraryRecorder& recorder, test::Bytes& passed) {
    std::uint8_t byte = 0;
    while (recorder.receive(byte))
        passed.push_back(byte);
    recorder.drain();
}

test::Bytes received_stream() {
    test::Bytes s = {0xC0, 0x08, 0xFE}; // program change, active sensing
    const test::Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x08, 1,  2,  3,  4,    5,    6,   7, 8,
                              9,    10,   11,   12,   13,   14, 15, 16, 0x51, 0x18, 0xF7}; // A21
    const test::Bytes send = {0xF0, 0x41, 0x31, 0x00, 0x00, 9, 9, 9, 9, 9,    9,    9,
                              9,    9,    9,    9,    9,    9, 9, 9, 9, 0x51, 0x18, 0xF7};
    s.insert(s.end(), dump.begin(), dump.end());
    s.insert(s.end(), {0xF0, 0x43, 0x10, 0x01, 0xF7});       // another maker's
    s.insert(s.end(), {0xF0, 0x41, 0x30, 0x00, 0x09, 0x01}); // cut short by ...
    s.insert(s.end(), send.begin(), send.end());             // ... a patch send
    s.insert(s.end(), dump.begin(), dump.end());             // the same patch again
    return s;
}

TEST(LibraryRecorder, KeepsEveryReceivedPatchWithItsPortAndPassesEveryByte) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    const test::Bytes stream = received_stream();
    auto script = std::make_unique<test::ScriptTransport>();
    script->at(0, stream);
    Told told;
    test::Bytes passed;
    {
        LibraryRecorder recorder(std::move(script), path, told.sink());
        read_all(recorder, passed);
    }
    EXPECT_EQ(passed, stream);
    EXPECT_TRUE(told.lines.empty());

    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
    ASSERT_TRUE(lib) << error;
    PatchQuery all;
    all.with_sources = true;
    std::vector<LibraryPatch> found;
    ASSERT_TRUE(lib->find(all, found, error)) << error;
    ASSERT_EQ(found.size(), 2u);
    const PatchBody a21 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x51, 0x18};
    EXPECT_EQ(found[0].body, a21);
    EXPECT_EQ(found[0].name, "received A21");
    ASSERT_EQ(found[0].places, 2); // each receipt is a place
    EXPECT_EQ(found[0].sources[0].kind, PatchPlace::received);
    EXPECT_EQ(found[0].sources[0].port, "script");
    EXPECT_GT(found[0].sources[0].time, 1700000000);
    EXPECT_EQ(found[1].name, "received");
    EXPECT_EQ(found[1].body[0], 9);
}

TEST(LibraryRecorder, ALibraryThatCannotBeWrittenIsToldOnceAndTheBytesGoOn) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    test::write_file(path, {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', '!',
                            '!', '!', '!'});
    const test::Bytes stream = received_stream();
    auto script = std::make_unique<test::ScriptTransport>();
    test::ScriptTransport* port = script.get();
    script->at(0, stream);
    Told told;
    test::Bytes passed;
    LibraryRecorder recorder(std::move(script), path, told.sink());
    read_all(recorder, passed);
    port->at(0, stream);
    read_all(recorder, passed);
    EXPECT_EQ(passed.size(), 2 * stream.size());
    ASSERT_EQ(told.lines.size(), 1u);
    EXPECT_EQ(told.lines[0], path + ": is not a patch library (not an SQLite database)");
    EXPECT_EQ(test::read_file(path).size(), 17u);
}

// The received patches of the library, with their places.
std::vector<LibraryPatch> received_patches(const std::string& path) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
    if (!lib) return {};
    PatchQuery all;
    all.limit = 0;
    all.with_sources = true;
    std::vector<LibraryPatch> found;
    EXPECT_TRUE(lib->find(all, found, error)) << error;
    return found;
}

// No one reads the port (the editor shows a screen that reads none, such as
// its intro), and a flood of other traffic far past the port's queue comes
// between the dumps: every dump is kept all the same, with the time it came.
TEST(LibraryRecorder, TakesEveryDumpAsItArrivesWhileNothingReadsThePort) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    const std::string fifo = dir / "midi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error, notice;
    auto port = RawTransport::open(nullptr, fifo, MidiDirection::In, error, notice);
    ASSERT_TRUE(port) << error;
    constexpr int DUMPS = 300;
    const std::int64_t start = std::int64_t(std::time(nullptr));
    {
        LibraryRecorder recorder(std::move(port), path, {});
        ASSERT_NO_FATAL_FAILURE(test::dumps_among_flood_until(fifo, DUMPS, recorder, [&] {
            recorder.drain();
            return received_patches(path).size() == std::size_t(DUMPS);
        }));
    }
    const std::vector<LibraryPatch> found = received_patches(path);
    ASSERT_EQ(found.size(), std::size_t(DUMPS));
    const std::int64_t end = std::int64_t(std::time(nullptr));
    for (const LibraryPatch& p : found) {
        ASSERT_EQ(p.places, 1) << p.id;
        EXPECT_EQ(p.sources[0].kind, PatchPlace::received);
        EXPECT_EQ(p.sources[0].port, "raw:" + fifo);
        EXPECT_GE(p.sources[0].time, start);
        EXPECT_LE(p.sources[0].time, end);
    }
}

// A write that fails loses nothing: the dumps are kept and tried again, and
// land once the library can be written (here: a file that was no library
// is taken away), each with the time it came.
// A recorder whose library file is no library (17 bytes of text), after the
// dumps of A11 and A12 came and their first write failed.
std::unique_ptr<LibraryRecorder> recorder_failing_on_two_dumps(const std::string& path,
                                                               Told& told) {
    test::write_file(path, {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', '!',
                            '!', '!', '!'});
    auto script = std::make_unique<test::ScriptTransport>();
    test::Bytes stream = test::numbered_dump(1, 0);
    const test::Bytes second = test::numbered_dump(2, 1);
    stream.insert(stream.end(), second.begin(), second.end());
    script->at(0, stream);
    auto recorder = std::make_unique<LibraryRecorder>(std::move(script), path, told.sink());
    std::uint8_t byte = 0;
    while (recorder->receive(byte)) {
    }
    recorder->drain();
    return recorder;
}

TEST(LibraryRecorder, DumpsAWriteFailedOnAreTriedAgainUntilTheyLand) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    Told told;
    const std::int64_t start = std::int64_t(std::time(nullptr));
    std::unique_ptr<LibraryRecorder> recorder = recorder_failing_on_two_dumps(path, told);
    EXPECT_EQ(test::read_file(path).size(), 17u);
    std::filesystem::remove(path);
    EXPECT_TRUE(test::poll_until([&] { return received_patches(path).size() == 2; },
                                 std::chrono::seconds(10)));
    const std::vector<LibraryPatch> found = received_patches(path);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "received A11");
    EXPECT_EQ(found[1].name, "received A12");
    for (const LibraryPatch& p : found)
        EXPECT_GE(p.sources[0].time, start);
    std::lock_guard<std::mutex> lock(told.m);
    EXPECT_EQ(told.lines.size(), 1u);
}

// A library that still cannot be written when the editor ends: the last try
// fails, and how many patches are lost is said.
TEST(LibraryRecorder, SaysHowManyPatchesItCouldNotKeepByTheEnd) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    Told told;
    std::unique_ptr<LibraryRecorder> recorder = recorder_failing_on_two_dumps(path, told);
    EXPECT_EQ(recorder->finish(), 2u);
    EXPECT_EQ(recorder->finish(), 0u);
    EXPECT_EQ(test::read_file(path).size(), 17u);
    std::lock_guard<std::mutex> lock(told.m);
    ASSERT_EQ(told.lines.size(), 2u);
    EXPECT_EQ(told.lines[1], path + ": 2 patches received are not in it");
}

// The owner quits while another program holds the library and a write is
// waiting its ten seconds: that try is the last, and the end costs one wait,
// not one more after it.
TEST(LibraryRecorder, AnEndDuringAWaitingTryWaitsForThatTryAlone) {
    test::TempDir dir("tw-librec");
    const std::string path = dir / "lib.sqlite";
    ASSERT_TRUE(test::open_rw(path));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto script = std::make_unique<test::ScriptTransport>();
    script->at(0, test::numbered_dump(1, 0));
    Told told;
    LibraryRecorder recorder(std::move(script), path, told.sink());
    std::uint8_t byte = 0;
    while (recorder.receive(byte)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the first try is waiting
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(recorder.finish(), 1u);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 15.0); // one more try would add ten seconds to the one waited
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    std::lock_guard<std::mutex> lock(told.m);
    ASSERT_EQ(told.lines.size(), 2u);
    EXPECT_NE(told.lines[0].find("locked"), std::string::npos) << told.lines[0];
    EXPECT_EQ(told.lines[1], path + ": 1 patch received is not in it");
}

class RecorderBehindTheScreens : public test::LibraryTest {};

// Dumps that come while the library screen is open (it reads no MIDI) are in
// the library before ESC, each with the time it came.
TEST_F(RecorderBehindTheScreens, DumpsArrivingWhileTheLibraryScreenIsOpenAreKeptBeforeEsc) {
    const std::string path = dir_ + "/lib.sqlite";
    auto script = std::make_unique<test::ScriptTransport>();
    test::ScriptTransport* port = script.get();
    LibraryRecorder recorder(std::move(script), path, {});
    test::FakeLibrary screen_library;
    std::vector<LibraryPatch> before_esc;
    test::dumps_while_library_screen_open(recorder, *port, screen_library, [&] {
        recorder.drain();
        before_esc = received_patches(path);
    });
    recorder.drain();
    ASSERT_EQ(before_esc.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(before_esc[std::size_t(k)].name, "received " + slot_name(k));
        EXPECT_GT(before_esc[std::size_t(k)].sources[0].time, 1700000000);
    }
    test::pc().mpu.connect(nullptr);
}

} // namespace
} // namespace tw
