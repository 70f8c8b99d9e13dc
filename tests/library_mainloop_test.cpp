// The patch library through the editor's main loop: a received patch saved
// with F10 and loaded back with F9, shown under its name and sent to the
// synthesizer; the key that ends an error message run as the next command.
#include "mainloop/mainloop.h"
#include "pc/ega.h"
#include "pc/mpu401.h"
#include "tests/support/juno_messages.h"
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"

#include <memory>

namespace tw::test {
namespace {

constexpr Key ENTER{13};
// Times are in microseconds, the unit of now_us(), which also goes to paced().
constexpr std::int64_t SECOND = 1'000'000;

// The file of the patch record before any patch arrived.
Bytes zero_record() {
    Bytes b = {0xF0, 0x41, 0x30, 0x00, 0x00};
    // Eighteen body bytes after the five of the header, and the end byte, make 24, the length
    // patch_sends() looks for.
    b.insert(b.end(), 18, 0x00);
    b.push_back(0xF7);
    return b;
}

// Runs the whole editor against a transport that records what is sent. The blank pushed in SetUp
// stands first in the keyboard queue, so the intro takes it and not a key of the script.
class LibraryLoopTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        transport = std::make_unique<ScriptTransport>();
        test::pc().mpu.connect(transport.get());
        test::pc().keyboard.push(' '); // leaves the intro
    }
    void TearDown() override {
        // Disconnected before the transport is destroyed, so that the port never holds a pointer
        // to a dead object.
        test::pc().mpu.connect(nullptr);
        transport.reset();
        LibraryTest::TearDown();
    }

    // Picks the patch messages out of all that was sent, by length, first byte and the 0x31 in
    // byte 2. Other traffic is passed over, and the order of sending is kept.
    std::vector<Bytes> patch_sends() const {
        std::vector<Bytes> out;
        for (const auto& m : transport->sent)
            if (m.size() == 24 && m[0] == 0xF0 && m[2] == 0x31) out.push_back(m);
        return out;
    }

    std::unique_ptr<ScriptTransport> transport;
};

TEST_F(LibraryLoopTest, AReceivedPatchSavedAndLoadedBackIsShownAndSent) {
    const Bytes received = dump_message(5, 10, 0x11, 0x05);
    const Bytes later = dump_message(6, 60, 0x00, 0x01);
    channel = 3;
    // Due at one second, while the script starts at two, so the patch is in the editor before F10
    // is pressed.
    transport->paced(SECOND, received);
    Script(2 * SECOND)
        .key(ext(SCAN_F10))
        .type("piano1")
        .key(ENTER)
        .then([&] {
            EXPECT_TRUE(text_at(0, 220, 0, "PIANO1", color::white));
            transport->paced(headless_host().now_us(), later);
        })
        .then([] { EXPECT_EQ(data[1], 60); }) // the later patch is on the screen
        .key(ext(SCAN_F9))
        .type("piano1")
        .key(ENTER)
        .key(ext(SCAN_F1));
    // The script's steps run inside this call, so the locals they capture by reference must
    // outlive it.
    EXPECT_EQ(editor_main(), 0);

    Bytes file = received;
    file[4] = 0; // no patch number in a file
    EXPECT_EQ(read_file("PIANO1.jno"), file);

    // Slider k stands in byte k + 4 of a message: data[1] is byte 5 and data[16] is byte 20. The
    // two switch bytes, 21 and 22, go to data[26] and data[27].
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(data[k], received[k + 4]) << k;
    EXPECT_EQ(data[26], 0x11);
    EXPECT_EQ(data[27], 0x05);
    EXPECT_STREQ(patchname, "PIANO1");
    EXPECT_TRUE(text_at(0, 220, 0, "PIANO1", color::white));
    EXPECT_TRUE(text_at(0, 110, 10, "10", 11)); // LFO Rate, the first slider

    // Stops the test here when nothing was sent, since back() on an empty vector is undefined.
    ASSERT_FALSE(patch_sends().empty());
    Bytes sent = file;
    sent[2] = 0x31;
    sent[3] = 2; // channel 3
    EXPECT_EQ(patch_sends().back(), sent);
}

TEST_F(LibraryLoopTest, TheKeyThatEndsAnErrorRunsAsTheNextCommand) {
    struct Case {
        const char* what;
        std::uint8_t command;
        const char* message;
    };
    const Case cases[] = {
        {"F9 after a failed load opens the load prompt", SCAN_F9,
         "Error Opening File - Hit Any Key"},
        {"F10 after a failed save opens the save prompt", SCAN_F10,
         "Error Writing File - Hit Any Key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts on a reset PC, so the transport is connected again and the intro's
        // blank pushed again.
        tw::test::reset_pc();
        test::pc().mpu.connect(transport.get());
        test::pc().keyboard.push(' ');
        std::filesystem::create_directory("NOPE.jno"); // neither loads nor saves
        // The good file serves both rounds: F9 loads its 40, and F10 finds the name taken, which
        // is why only that round types a 'y'.
        write_file("PIANO1.jno", patch_file(40, 0, 0));

        Script()
            .key(ext(c.command))
            .type("nope")
            .key(ENTER)
            .then([&] {
                EXPECT_TRUE(text_at(0, 250, 240, c.message, color::cyan));
                // Pushed once while the error stands. The next step finds the name prompt open
                // without a second press, so this one key both ended the message and ran as a
                // command.
                test::pc().keyboard.push_extended(c.command);
            })
            .then([] { EXPECT_TRUE(text_over(0, 240, 240, "ENTER NAME:", color::light_red)); })
            .type("piano1")
            .key(ENTER)
            .keys(c.command == SCAN_F10 ? std::vector<Key>{{'y'}} : std::vector<Key>{})
            .key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);

        EXPECT_STREQ(patchname, "PIANO1");
        if (c.command == SCAN_F9) {
            EXPECT_EQ(data[1], 40); // loaded
        } else {
            // No patch arrived in this round, so the record saved is all zeros; a 40 here would
            // mean the old file was still there.
            EXPECT_EQ(read_file("PIANO1.jno"), zero_record()); // saved over the old file
        }
        std::filesystem::remove("PIANO1.jno");
        std::filesystem::remove("NOPE.jno");
    }
}

// F9 through the loop with files of every kind: a file is shown and sent
// only when it holds a whole patch; any other is refused like a missing one,
// and the patch on the screen, its name and what was sent stay as they were.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes text_bytes(const std::string& t) {
    return Bytes(t.begin(), t.end());
}

// Must stay above load_cases: objects in one source file are initialized in order of definition,
// and that table copies bytes from this one.
const Bytes own = patch_file(40, 0, 0);
// Takes the bytes from `from` up to but not including `to`, so (0, 10) gives ten bytes and (1, 24)
// everything but the leading 0xF0.
Bytes own_bytes(std::size_t from, std::size_t to) {
    return Bytes(own.begin() + long(from), own.begin() + long(to));
}

struct LoadCase {
    const char* what;
    Bytes file;
    Bytes patch; // the patch message it loads; empty: refused
};

Bytes patch_send(std::uint8_t base, std::uint8_t channel_byte) {
    Bytes b = patch_file(base, 0x2A, 0x09);
    b[2] = 0x31;
    b[3] = channel_byte;
    return b;
}

// Text before a patch is skipped, but a parameter change before one refuses the file, though a
// whole patch follows. In the MIDI file the length 0x17, 23, stands between 0xF0 and the other 23
// bytes, so the 24 never stand in a row.
const LoadCase load_cases[] = {
    {"the editor's own", patch_file(40, 0x19, 0x0A), patch_file(40, 0x19, 0x0A)},
    {"a .syx of one patch send", patch_send(7, 0x05), patch_send(7, 0x05)},
    {"a bank: its first patch",
     joined({dump_message(0, 30, 0x11, 0x01), dump_message(1, 50, 0x12, 0x02),
             dump_message(2, 60, 0x14, 0x03)}),
     dump_message(0, 30, 0x11, 0x01)},
    {"a header before the first patch",
     joined({text_bytes("JUNO BANK\n"), dump_message(0, 9, 1, 2)}), dump_message(0, 9, 1, 2)},
    {"empty", {}, {}},
    {"10 bytes", own_bytes(0, 10), {}},
    {"24 bytes of 0xFF", Bytes(24, 0xFF), {}},
    {"a bank's text", text_bytes("A11 BRASS  64 0 0 0 0 80 10 40 0 0 64 10 60 80 20 0\n"), {}},
    {"a MIDI file",
     joined({text_bytes("MThd"),
             {0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60},
             text_bytes("MTrk"),
             {0, 0, 0, 0x1E, 0x00, 0xF0, 0x17},
             own_bytes(1, 24)}),
     {}},
    {"a patch with a byte of 0x80 or more",
     joined({own_bytes(0, 9), {0x85}, own_bytes(10, 24)}),
     {}},
    {"a parameter change first", joined({{0xF0, 0x41, 0x32, 0x00, 0x05, 0x10, 0xF7}, own}), {}},
};

TEST_F(LibraryLoopTest, F9ShowsAndSendsOnlyAWholePatch) {
    const Bytes received = dump_message(5, 10, 0x11, 0x05);
    for (const auto& c : load_cases) {
        SCOPED_TRACE(c.what);
        tw::test::reset_pc();
        test::switch_on(transport.get());
        // The transport outlives the rounds, so old sends are dropped; the checks below count
        // every patch message.
        transport->sent.clear();
        test::pc().keyboard.push(' ');
        write_file("ODD.jno", c.file);
        transport->paced(SECOND, received);
        std::vector<std::uint8_t> before; // page 0 with the received patch
        bool refused = false;
        Script(2 * SECOND)
            .then([&] {
                // Copied before F9 is pushed, so the prompt is not in it. One byte a pixel, 640 *
                // 350 makes 224000.
                before.assign(&test::pc().ega.page[0][0][0],
                              &test::pc().ega.page[0][0][0] + 640 * 350);
                test::pc().keyboard.push_extended(SCAN_F9);
            })
            .type("odd")
            .key(ENTER)
            .then([&] {
                // Noted while the message would still be up, because the blank pushed next ends
                // it.
                refused = text_at(0, 250, 240, "Error Opening File - Hit Any Key", color::cyan);
                test::pc().keyboard.push(' ');
            })
            .key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);

        if (c.patch.empty()) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(headless_host().beeps(), 1);
            EXPECT_STREQ(patchname, "NO NAME");
            // Compared inside EXPECT_TRUE, so a failure prints one line and not thousands of pixel
            // values.
            EXPECT_TRUE(std::vector<std::uint8_t>(&test::pc().ega.page[0][0][0],
                                                  &test::pc().ega.page[0][0][0] + 640 * 350) ==
                        before)
                << "the screen changed";
            for (int k = 1; k <= 16; ++k)
                EXPECT_EQ(data[k], received[k + 4]) << k;
            EXPECT_EQ(data[26], 0x11);
            EXPECT_EQ(data[27], 0x05);
            // The received patch was not sent back out either.
            EXPECT_TRUE(patch_sends().empty());
        } else {
            EXPECT_FALSE(refused);
            EXPECT_STREQ(patchname, "ODD");
            EXPECT_TRUE(text_at(0, 220, 0, "ODD", color::white));
            for (int k = 1; k <= 16; ++k)
                EXPECT_EQ(data[k], c.patch[k + 4]) << k;
            EXPECT_EQ(data[26], c.patch[21]);
            EXPECT_EQ(data[27], c.patch[22]);
            // The header is the editor's own, whatever the file had: the .syx case comes with 0x05
            // in byte 3 and goes out with 0.
            Bytes sent = c.patch;
            sent[2] = 0x31;
            sent[3] = 0; // channel 1
            sent[4] = 0;
            // The whole list is compared, so a patch sent twice fails as well.
            EXPECT_EQ(patch_sends(), std::vector<Bytes>{sent});
        }
        std::filesystem::remove("ODD.jno");
    }
}

} // namespace
} // namespace tw::test
