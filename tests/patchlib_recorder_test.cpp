// The editor's received patches go into the library in front of the port:
// the editor gets every byte as it came, and a library that cannot be
// written is told once while the editor goes on.
#include "patchlib/library_recorder.h"
#include "patchlib/patch_library.h"
#include "tests/support/patch_files.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Feeds a scripted port's bytes through a LibraryRecorder, reading with receive until it returns
// false, and calls drain before looking at any result. The first test then reopens the library
// file read-only and compares the stored patches with the messages in the stream. The second
// starts from a file that is no database and checks that reading goes on. Told gathers the lines
// that the recorder's callback reports, each added under the mutex.
struct Told {
    std::mutex m;
    std::vector<std::string> lines;
};

test::Bytes received_stream() {
    test::Bytes s = {0xC0, 0x08, 0xFE};                                     // program change, active sensing
    // The 18 bytes between the five-byte header and 0xF7 are the body that the first test compares
    // with a21.
    const test::Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x08, 1, 2,  3,  4,  5,  6,  7, 8, 9,
                              10,   11,   12,   13,   14,   15, 16, 0x51, 0x18, 0xF7}; // A21
    const test::Bytes send = {0xF0, 0x41, 0x31, 0x00, 0x00, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                              9,    9,    9,    9,    9,    9, 9, 0x51, 0x18, 0xF7};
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
        // The inner scope ends the recorder before the test opens the same file for reading.
        LibraryRecorder recorder(std::move(script), path, [&](const std::string& line) {
            std::lock_guard<std::mutex> lock(told.m);
            told.lines.push_back(line);
        });
        std::uint8_t byte = 0;
        while (recorder.receive(byte)) passed.push_back(byte);
        recorder.drain();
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
    // The stream has three complete patches, but two share one body, so two entries remain; the
    // foreign message and the cut-short dump add none.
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
    test::write_file(path, {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', '!', '!', '!', '!'});
    const test::Bytes stream = received_stream();
    auto script = std::make_unique<test::ScriptTransport>();
    // The transport is moved into the recorder, so this raw pointer is the way to script more
    // bytes later; it is used only while the recorder is in scope.
    test::ScriptTransport* port = script.get();
    script->at(0, stream);
    Told told;
    test::Bytes passed;
    LibraryRecorder recorder(std::move(script), path, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(told.m);
        told.lines.push_back(line);
    });
    std::uint8_t byte = 0;
    while (recorder.receive(byte)) passed.push_back(byte);
    recorder.drain();
    // A second round of the same patches gives the recorder another chance to report, which makes
    // the count of one line below mean something.
    port->at(0, stream);
    while (recorder.receive(byte)) passed.push_back(byte);
    recorder.drain();
    EXPECT_EQ(passed.size(), 2 * stream.size());
    // The recorder still exists and the lines are read without the lock, so this relies on drain
    // having finished the callbacks.
    ASSERT_EQ(told.lines.size(), 1u);
    EXPECT_EQ(told.lines[0], path + ": is not a patch library (not an SQLite database)");
    // The file keeps its 17 bytes, so it was neither replaced nor extended.
    EXPECT_EQ(test::read_file(path).size(), 17u);
}

} // namespace
} // namespace tw
