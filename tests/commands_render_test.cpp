// tonewright render end to end: the real program writes sound files of
// patches, read back here through libsndfile.
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_sound.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tw::test {
namespace {

// A bright patch with a short release: sawtooth and pulse, chorus II, HPF flat.
Bytes bright(std::uint8_t cutoff) {
    // The cutoff is the sixth of the sixteen sliders and the only value callers can change, so any
    // difference between two of these patches comes from it alone.
    return patch_file({20, 0, 10, 60, 0, cutoff, 30, 40, 0, 40, 100, 10, 60, 80, 40, 60},
                      0x18 | 0x02, 0x10);
}

// The slot sits in the fifth byte of the dump, after F0 41 30 00, and decides the name a bank's
// render uses: 0 gives A11, 1 gives A12 and 127 gives B88. As MIDI data it must stay below 128.
Bytes dump(std::uint8_t slot, std::uint8_t cutoff) {
    Bytes b = bright(cutoff);
    b[4] = slot;
    return b;
}

// A library is handed over through the environment, not as an argument, and only when one is
// given; renders of plain files leave it out.
Ran tonewright(const std::vector<std::string>& args, const std::string& library = "") {
    std::vector<std::string> argv = {tonewright_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, std::string>> env = {quiet_leak_report()};
    if (!library.empty()) env.push_back({"TONEWRIGHT_LIBRARY", library});
    return run_program(argv, 60s, env);
}

// Samples are interleaved stereo, so a frame index is doubled to reach its left sample; a
// recording with another channel count would be read at the wrong places. The range excludes
// to_frame and is cut at the end of the recording, and an empty range gives 0.
double peak(const Recording& s, std::size_t from_frame, std::size_t to_frame) {
    double p = 0;
    for (std::size_t k = from_frame * 2; k < to_frame * 2 && k < s.samples.size(); ++k)
        p = std::max(p, double(std::fabs(s.samples[k])));
    return p;
}

TEST(RenderCommand, TheSameArgumentsGiveTheSameFileBitForBit) {
    TempDir dir("tw-render");
    write_file(dir / "bright.jno", bright(90));
    write_file(dir / "dull.jno", bright(40));
    for (const char* ext : {".wav", ".flac"}) {
        SCOPED_TRACE(ext);
        const std::string a = dir / (std::string("a") + ext), b = dir / (std::string("b") + ext),
                          c = dir / (std::string("c") + ext);
        // a and b come from separate runs of the same command, so state that differs from one
        // process to the next would show as differing bytes; c changes only the patch.
        ASSERT_EQ(
            status_of(tonewright({"render", dir / "bright.jno", a, "--notes", "C2 C3 G3 E4/700"})),
            0);
        ASSERT_EQ(
            status_of(tonewright({"render", dir / "bright.jno", b, "--notes", "C2 C3 G3 E4/700"})),
            0);
        ASSERT_EQ(
            status_of(tonewright({"render", dir / "dull.jno", c, "--notes", "C2 C3 G3 E4/700"})),
            0);
        const std::string bytes = read_file_text(a);
        // Two empty or header-only files would also compare equal, so the size is checked before
        // the comparison.
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes, read_file_text(b));
        EXPECT_NE(bytes, read_file_text(c)) << "another patch sounds otherwise";
        const Recording s = read_recording(a);
        EXPECT_EQ(s.info.channels, 2);
        EXPECT_EQ(s.info.samplerate, 48000);
        EXPECT_EQ(s.info.format & SF_FORMAT_TYPEMASK,
                  std::string(ext) == ".wav" ? SF_FORMAT_WAV : SF_FORMAT_FLAC);
        EXPECT_EQ(s.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
        // Held 0.7 s, then the release (release 40: about 0.4 s) to silence.
        EXPECT_GT(s.info.frames, 48000 * 7 / 10);
        EXPECT_LT(s.info.frames, 48000 * 2);
        // Frames 4800 to 33600 are 0.1 s to 0.7 s at 48000 Hz: the attack is left out and the
        // window ends as the keys are let go.
        EXPECT_GT(peak(s, 4800, 33600), 0.05);
        // The last 480 frames, 10 ms, must peak below 0.0001 of full scale. The added 1e-12 turns
        // exact silence into -240 dB instead of the logarithm of zero.
        EXPECT_LT(
            20 * std::log10(peak(s, std::size_t(s.info.frames) - 480, std::size_t(s.info.frames)) +
                            1e-12),
            -80.0);
    }
}

TEST(RenderCommand, SecondsAndRateMakeTheFilesLengthAndRate) {
    TempDir dir("tw-render");
    write_file(dir / "p.jno", bright(90));
    ASSERT_EQ(status_of(tonewright(
                  {"render", dir / "p.jno", dir / "p.wav", "--seconds", "1.5", "--rate", "44100"})),
              0);
    const Recording s = read_recording(dir / "p.wav");
    EXPECT_EQ(s.info.samplerate, 44100);
    // 1.5 s at 44100 Hz is exactly 66150 frames, so the length is set by --seconds and not by how
    // long the release rings. The two windows compared next are 2000 frames, about 45 ms, each:
    // one ends at the release, the other half a second later at the file's end, and a factor of
    // ten is 20 dB.
    EXPECT_EQ(s.info.frames, 66150);
    // The default chord is held one second, then let go.
    EXPECT_GT(peak(s, 44100 - 2000, 44100), 10 * peak(s, 66150 - 2000, 66150));
}

TEST(RenderCommand, ABankGivesOneFileASlotNamedBySlotAndLibraryName) {
    TempDir dir("tw-render");
    const std::string library = dir / "library.sqlite";
    // The slots 0, 1 and 127 leave a gap, so a name counted from the position in the file would
    // give A13 for the third patch instead of B88.
    Bytes bank = dump(0, 60);
    const Bytes b12 = dump(1, 80), b88 = dump(127, 100);
    bank.insert(bank.end(), b12.begin(), b12.end());
    bank.insert(bank.end(), b88.begin(), b88.end());
    write_file(dir / "live.syx", bank);

    ASSERT_EQ(
        status_of(tonewright({"render", dir / "live.syx", dir / "files/", "--seconds", "0.2"})), 0);
    EXPECT_EQ(names_in(dir / "files"), (std::vector<std::string>{"A11.wav", "A12.wav", "B88.wav"}));

    ASSERT_TRUE(tonewright({"import", dir / "live.syx"}, library).ok());
    // This must run before the folder exists: the next render, with the trailing slash, creates
    // it, and the refusal expected here is for a name that is not yet a folder.
    Ran r = tonewright({"render", "lib:live", dir / "sounds", "--seconds", "0.2"}, library);
    ASSERT_EQ(status_of(r), 2) << "an OUT that is no folder yet and no sound file: " << r.err;
    r = tonewright({"render", "lib:live", dir / "sounds/", "--seconds", "0.2"}, library);
    ASSERT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(
        names_in(dir / "sounds"),
        (std::vector<std::string>{"A11 live A11.wav", "A12 live A12.wav", "B88 live B88.wav"}));
    // The way through the library must not alter the sound: the imported patch renders to the same
    // bytes as the one read straight from the bank file.
    EXPECT_EQ(read_file_text(dir / "sounds/A12 live A12.wav"),
              read_file_text(dir / "files/A12.wav"));
    r = tonewright({"render", "lib:2", dir / "two.wav", "--seconds", "0.2"}, library);
    ASSERT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(read_file_text(dir / "two.wav"), read_file_text(dir / "files/A12.wav"))
        << "lib:2 is the second patch imported, A12";

    r = tonewright(
        {"render", dir / "live.syx", dir / "one.wav", "--patch", "B88", "--seconds", "0.2"});
    ASSERT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(read_file_text(dir / "one.wav"), read_file_text(dir / "files/B88.wav"));
}

// In these cases status 2 goes with arguments or input that cannot be used, and 1 with an output
// that cannot be created. The text in said need only occur somewhere in the error output.
struct RefusedCase {
    const char* what;
    std::vector<std::string> args; // after "render"; P is the patch file, D the folder
    int status;
    const char* said;
};

TEST(RenderCommand, BadArgumentsAreToldAndNothingIsWritten) {
    TempDir dir("tw-render");
    write_file(dir / "p.jno", bright(90));
    Bytes two = dump(0, 60);
    const Bytes other = dump(1, 70);
    two.insert(two.end(), other.begin(), other.end());
    write_file(dir / "two.syx", two);
    const RefusedCase cases[] = {
        {"no sound file's extension", {"P", "D/out.mp3"}, 2, "name a .wav or .flac file"},
        {"a note that is none", {"P", "D/out.wav", "--notes", "H3"}, 2, "bad note 'H3'"},
        {"a rate out of range", {"P", "D/out.wav", "--rate", "1000"}, 2, "8000 to 192000"},
        {"no length", {"P", "D/out.wav", "--seconds", "0"}, 2, "--seconds"},
        {"too long", {"P", "D/out.wav", "--seconds", "301"}, 2, "--seconds"},
        {"a file not there", {"D/none.jno", "D/out.wav"}, 2, "none.jno"},
        {"a bank of two without --patch", {"D/two.syx", "D/out.wav"}, 2, "--patch"},
        {"a folder that cannot be made", {"P", "D/p.jno/sub/"}, 1, "cannot make"},
        {"a folder not there for the file", {"P", "D/no/such/out.wav"}, 1, "cannot write"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"render"};
        // Each argument is copied so that the placeholders can be replaced without touching the
        // table. P must match whole, while D/ is a prefix: D/out.wav becomes out.wav inside the
        // temporary folder.
        for (std::string a : c.args) {
            if (a == "P") a = dir / "p.jno";
            if (a.rfind("D/", 0) == 0) a = dir / a.substr(2);
            args.push_back(a);
        }
        const Ran r = tonewright(args);
        EXPECT_EQ(status_of(r), c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // All cases share one folder, so a single listing at the end catches a file or folder left by
    // any of them, though not which one left it.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"p.jno", "two.syx"}));
}

} // namespace
} // namespace tw::test
