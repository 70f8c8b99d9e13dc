// Saving the patch on the screen with writeinst: the 24 bytes of the file,
// the overwrite question, and failures that must leave the old file intact.
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"

#include <cstring>
#include <sys/stat.h>

namespace tw::test {
namespace {

constexpr Key ENTER{13}, ESC{27};
const Bytes old_content(100, 0x55);

// The message line, where questions and errors stand, is empty.
::testing::AssertionResult message_line_clear() {
    return region_is(0, 200, 235, 525, 248, 0);
}

class SaveTest : public LibraryTest {
  protected:
    // writeinst with the name typed and `more` keys after the Enter; `check`
    // runs when the program waits after them.
    int save(const char* name, const std::vector<Key>& more = {},
             std::function<void()> check = nullptr) {
        Script s;
        s.type(name).key(ENTER).keys(more);
        if (check) s.then(std::move(check));
        return writeinst();
    }

    // writeinst of a patch with slider k at k under `name`, where a file of
    // that name stands: the overwrite question is on the message line when
    // `at_question` runs, and `answer` follows it.
    int save_over(
        const char* name, const std::vector<Key>& answer,
        std::function<void()> at_question = [] {}) {
        headless_host().tones.clear();
        for (int k = 1; k <= 16; ++k)
            data[k] = std::uint8_t(k);
        Script()
            .type(name)
            .key(ENTER)
            .then([at_question] {
                EXPECT_TRUE(text_at(0, 250, 240, "Write Over Existing File? (Y/N)", color::cyan));
                at_question();
            })
            .keys(answer);
        return writeinst();
    }
};

struct RecordCase {
    const char* what;
    std::int8_t channel;
    std::uint8_t number; // data[0], the patch number of the last dump
    Bytes sliders;       // data[1..16]
    std::uint8_t sw1, sw2;
};

Bytes ramp(std::uint8_t from) {
    Bytes b;
    for (int k = 0; k < 16; ++k)
        b.push_back(std::uint8_t((from + 7 * k) & 0x7F));
    return b;
}

const RecordCase record_cases[] = {
    {"before any patch arrived", 1, 0, Bytes(16, 0), 0, 0},
    {"channel 16, patch 127", 16, 127, ramp(3), 0x11, 0x7F},
    {"channel 5, patch 42", 5, 42, ramp(100), 0x2A, 0x19},
};

TEST_F(SaveTest, TheFileIsThePatchDumpWhateverTheChannelAndPatchNumber) {
    for (const auto& c : record_cases) {
        SCOPED_TRACE(c.what);
        channel = c.channel;
        data[0] = c.number;
        for (int k = 0; k < 16; ++k)
            data[k + 1] = c.sliders[k];
        for (int k = 17; k <= 25; ++k)
            data[k] = 0x66; // decoded switches: not saved
        data[26] = c.sw1;
        data[27] = c.sw2;
        headless_host().tones.clear();

        EXPECT_EQ(save("piano1"), 1);

        Bytes expected = {0xF0, 0x41, 0x30, 0x00, 0x00};
        expected.insert(expected.end(), c.sliders.begin(), c.sliders.end());
        expected.insert(expected.end(), {c.sw1, c.sw2, 0xF7});
        EXPECT_EQ(read_file("PIANO1.jno"), expected);
        EXPECT_EQ(entries(), std::vector<std::string>{"PIANO1.jno"});
        EXPECT_EQ(headless_host().beeps(), 0); // no question for a new file
        EXPECT_STREQ(patchname, "PIANO1");
        EXPECT_TRUE(text_at(0, 220, 0, "PIANO1", color::white));
        EXPECT_TRUE(message_line_clear());
        std::filesystem::remove("PIANO1.jno");
    }
}

TEST_F(SaveTest, EscInTheNamePromptWritesNothing) {
    std::strcpy(patchname, "OLDNAME");
    Script().type("ab").key(ESC);
    EXPECT_EQ(writeinst(), 0);
    EXPECT_TRUE(entries().empty());
    EXPECT_STREQ(patchname, "OLDNAME");
    EXPECT_EQ(headless_host().beeps(), 0);
    EXPECT_TRUE(message_line_clear());
}

struct AnswerCase {
    const char* what;
    std::vector<Key> answer;
    bool replaced;
    int beeps; // one with the question, one for each key that is not Y or N
};

const AnswerCase answer_cases[] = {
    {"y", {{'y'}}, true, 1},
    {"Y", {{'Y'}}, true, 1},
    {"N", {{'N'}}, false, 1},
    {"n", {{'n'}}, false, 1},
    {"ESC, Enter and q beep and leave the question open", {ESC, ENTER, {'q'}, {'y'}}, true, 4},
    {"Shift+F6 (0, 89) is yes", {ext(89)}, true, 2},
    {"Alt+2 (0, 121) is yes", {ext(121)}, true, 2},
    {"Alt+F7 (0, 110) is no", {ext(110)}, false, 2},
    {"F10 (0, 68) beeps twice", {ext(SCAN_F10), {'n'}}, false, 3},
};

TEST_F(SaveTest, TheOverwriteQuestion) {
    for (const auto& c : answer_cases) {
        SCOPED_TRACE(c.what);
        write_file("PIANO1.jno", old_content);
        std::strcpy(patchname, "OLDNAME");
        EXPECT_EQ(save_over("piano1", c.answer, [] { EXPECT_EQ(headless_host().beeps(), 1); }),
                  c.replaced ? 1 : 0);

        EXPECT_EQ(read_file("PIANO1.jno"), c.replaced ? patch_file(1, 0, 0) : old_content);
        EXPECT_EQ(entries(), std::vector<std::string>{"PIANO1.jno"});
        EXPECT_EQ(headless_host().beeps(), c.beeps);
        EXPECT_FALSE(test::pc().keyboard.waiting());
        EXPECT_TRUE(message_line_clear());
        // The new name stands, whatever the answer.
        EXPECT_STREQ(patchname, "PIANO1");
        EXPECT_TRUE(text_at(0, 220, 0, "PIANO1", color::white));
    }
}

// A file whose name differs only in case is the same file, as on a PC: the
// question is asked, Y replaces it under its own name, N keeps it, and no
// second file is written beside it.
struct CaseOnlyCase {
    const char* what;
    const char* existing;
    std::vector<Key> answer;
    bool replaced;
};

const CaseOnlyCase case_only_cases[] = {
    {"small letters, Y", "strings.jno", {{'y'}}, true},
    {"mixed letters and extension, Y", "Strings.JNO", {{'Y'}}, true},
    {"small letters, N", "strings.jno", {{'n'}}, false},
};

TEST_F(SaveTest, AFileNamedOtherwiseOnlyInCaseIsAskedAboutAndReplacedUnderItsName) {
    for (const auto& c : case_only_cases) {
        SCOPED_TRACE(c.what);
        write_file(c.existing, old_content);
        EXPECT_EQ(save_over("strings", c.answer), c.replaced ? 1 : 0);

        EXPECT_EQ(headless_host().beeps(), 1); // the question's
        EXPECT_EQ(entries(), std::vector<std::string>{c.existing});
        EXPECT_EQ(read_file(c.existing), c.replaced ? patch_file(1, 0, 0) : old_content);
        EXPECT_TRUE(message_line_clear());
        std::filesystem::remove(c.existing);
    }
}

TEST_F(SaveTest, SavingTheSamePatchTwiceAsksTheSecondTime) {
    EXPECT_EQ(save("twice"), 1);
    EXPECT_EQ(headless_host().beeps(), 0);
    EXPECT_EQ(save("twice", {{'y'}}), 1);
    EXPECT_EQ(headless_host().beeps(), 1);
    EXPECT_EQ(read_file("TWICE.jno").size(), 24u);
}

// "Error Writing File - Hit Any Key" with its beep, shown until a key is
// waiting; the key is left for the main loop.
void expect_write_error(int beeps_before) {
    EXPECT_TRUE(text_at(0, 250, 240, "Error Writing File - Hit Any Key", color::cyan));
    EXPECT_EQ(headless_host().beeps(), beeps_before + 1);
}

TEST_F(SaveTest, AFailureAtAnyStepIsReportedAndLeavesTheOldFile) {
    const SaveStep steps[] = {SaveStep::open, SaveStep::write, SaveStep::flush, SaveStep::close,
                              SaveStep::rename};
    for (SaveStep step : steps) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(int(step)) + (existed ? ", over a file" : ""));
            if (existed) write_file("PIANO1.jno", old_content);
            const auto before = entries();
            headless_host().tones.clear();
            test::pc().keyboard.clear();
            safe_write_faults.fail_at = step;

            bool shown = false;
            std::vector<Key> answer;
            if (existed) answer.push_back({'y'});
            const int result = save("piano1", answer, [&] {
                shown = true;
                expect_write_error(existed ? 1 : 0);
                test::pc().keyboard.push_extended(SCAN_F10);
            });

            EXPECT_EQ(result, 0);
            EXPECT_TRUE(shown);
            EXPECT_EQ(entries(), before);
            if (existed) {
                EXPECT_EQ(read_file("PIANO1.jno"), old_content);
            }
            EXPECT_EQ(test::pc().keyboard.codes, (std::deque<std::uint8_t>{0, SCAN_F10}));
            EXPECT_TRUE(message_line_clear());
            EXPECT_STREQ(patchname, "PIANO1");
            safe_write_reset();
            std::filesystem::remove("PIANO1.jno");
        }
    }
}

// Failures that no permission can get around, so they show when the tests run as root too.
TEST_F(SaveTest, WhatCannotBeReplacedGivesTheError) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<Key> answer;
    };
    const Case cases[] = {
        // A directory is not a file: no question, and it stays.
        {"a directory of that name", [] { std::filesystem::create_directory("PIANO1.jno"); }, {}},
        // Read-only, as the DOS attribute: refused although root could write it.
        {"a read-only file",
         [] {
             write_file("PIANO1.jno", old_content);
             ::chmod("PIANO1.jno", 0444);
         },
         {{'y'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto before = entries();
        headless_host().tones.clear();
        test::pc().keyboard.clear();
        const int beeps_before = int(c.answer.size());
        EXPECT_EQ(save("piano1", c.answer,
                       [&] {
                           expect_write_error(beeps_before);
                           test::pc().keyboard.push('x');
                       }),
                  0);
        EXPECT_EQ(entries(), before);
        if (std::filesystem::is_regular_file("PIANO1.jno")) {
            EXPECT_EQ(read_file("PIANO1.jno"), old_content);
        }
        EXPECT_EQ(test::pc().keyboard.codes, (std::deque<std::uint8_t>{'x'}));
        std::error_code ec;
        ::chmod("PIANO1.jno", 0644);
        std::filesystem::remove_all("PIANO1.jno", ec);
    }
}

} // namespace
} // namespace tw::test
