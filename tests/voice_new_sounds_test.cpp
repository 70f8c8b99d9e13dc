// The patches made from patches, heard: each rendered on the simulated
// voice as `tonewright render` renders a patch, and measured. A morph's
// steps grow brighter and louder from the dark, quiet end to the bright,
// loud one and its ends are the two patches; walked on the patch screen
// while a chord sounds, each step is heard as its patch and none clicks; a
// small variation sounds near the patch it was made from and a large one
// farther; a cross of two patches that differ only in sliders that brighten
// the sound is never brighter or darker than both. And the same heard from
// the files `tonewright render` writes of what `tonewright morph` and
// `tonewright cross` put in the library.
#include "core/state.h"
#include "edit/breed.h"
#include "support/sound_measures.h"
#include "support/voice_sliders.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_sound.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"
#include "voice/render.h"
#include "voice/voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tw {
namespace {

constexpr int RATE = 48000;
constexpr double SECONDS = 0.6;
// A C major chord held 400 ms, then its release.
const voice::Phrase CHORD{{48, 52, 55}, 400};

using namespace test::sliders;

constexpr std::uint8_t FT8 = 0x02, HPF_FLAT = 0x10; // 8'; the HPF at 1

// A sawtooth and a square at 8', no modulation, a quick attack, the chorus
// off, the HPF flat: each test sets what it measures.
Genes plain(int cutoff, int vcf_env, int level) {
    Genes g{};
    g[CUTOFF] = std::uint8_t(cutoff);
    g[VCF_ENV] = std::uint8_t(vcf_env);
    g[LEVEL] = std::uint8_t(level);
    g[D] = 50;
    g[S] = 90;
    g[R] = 30;
    g[SW1] = FT8 | SW1_SAWTOOTH | SW1_PULSE | SW1_CHORUS_OFF;
    g[SW2] = HPF_FLAT;
    return g;
}

// `g` with some of its bytes set: {parameter number, value} each.
struct Set {
    int at;
    int value;
};
Genes with(Genes g, std::initializer_list<Set> bytes) {
    for (const Set& b : bytes)
        g[std::size_t(b.at)] = std::uint8_t(b.value);
    return g;
}
Genes with_sw1(const Genes& g, std::uint8_t sw1) {
    return with(g, {{SW1, sw1}});
}

// Both sides of interleaved stereo, summed.
std::vector<float> mono_of(const std::vector<float>& stereo) {
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t k = 0; k < mono.size(); ++k)
        mono[k] = 0.5f * (stereo[2 * k] + stereo[2 * k + 1]);
    return mono;
}

// The patch played and recorded, both sides summed.
std::vector<float> rendered(const Genes& g) {
    return mono_of(voice::render_phrase(g.data(), CHORD, SECONDS, RATE));
}

// Brightness (the spectral centroid) and level (RMS) while the chord is
// held, after its attack and its filter's decay have settled.
struct Heard {
    double centroid_hz;
    double level_db;
};

constexpr double HELD_FROM_S = 0.2, HELD_FOR_S = 0.18;

Heard heard(const std::vector<float>& x) {
    const std::size_t from = std::size_t(HELD_FROM_S * RATE), n = std::size_t(HELD_FOR_S * RATE);
    const test::Spectrum s = test::spectrum_of(x, from, n, RATE, 16384);
    double e = 0;
    for (std::size_t k = from; k < from + n; ++k)
        e += double(x[k]) * x[k];
    return {s.centroid(20, 20000), test::db(std::sqrt(e / double(n)) + 1e-12)};
}

Heard heard(const Genes& g) {
    return heard(rendered(g));
}

// --- Morph ----------------------------------------------------------------

struct MorphCase {
    const char* what;
    Genes a, b;
    int steps;
    // Only sliders apart, each one way louder and brighter: every step is
    // heard a little further on. Switch settings change at the middle step,
    // whole; there the steps need only lie between the ends.
    bool sliders_only;
};

const Genes dark_quiet = plain(40, 0, 0), bright_loud = plain(85, 20, 127);

const MorphCase morph_cases[] = {
    {"dark and quiet to bright and loud, sixteen steps", dark_quiet, bright_loud, 16, true},
    {"bright and loud back to dark and quiet", bright_loud, dark_quiet, 16, true},
    {"in five steps", dark_quiet, bright_loud, 5, true},
    {"a square to a sawtooth and square with chorus II",
     with_sw1(dark_quiet, FT8 | SW1_PULSE | SW1_CHORUS_OFF),
     with_sw1(bright_loud, FT8 | SW1_PULSE | SW1_SAWTOOTH), 16, false},
};

// How far a measure may go back, or past an end: what one render to the
// next moves the centroid by at the spectrum's resolution (3 Hz bins), and
// the level by rounding.
constexpr double CENTROID_TOLERANCE = 0.01; // of the centroid
constexpr double LEVEL_TOLERANCE_DB = 0.1;
// No step of a morph of sliders alone carries more than this many even
// shares of the whole way, in octaves of brightness and in dB of level.
constexpr double MOST_EVEN_SHARES = 3.0;

TEST(NewSoundsHeard, AMorphsStepsMoveFromOneEndsSoundToTheOthersAndItsEndsAreThePatches) {
    for (const MorphCase& c : morph_cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> a = rendered(c.a), b = rendered(c.b);
        EXPECT_EQ(rendered(morph(c.a, c.b, 0, c.steps)), a) << "step 0 sounds as A";
        EXPECT_EQ(rendered(morph(c.a, c.b, c.steps, c.steps)), b) << "the last sounds as B";
        const Heard ha = heard(a), hb = heard(b);
        const double way = hb.level_db > ha.level_db ? 1.0 : -1.0;
        // The ends are far apart: over two octaves of brightness and 30 dB.
        EXPECT_GT(std::fabs(std::log2(hb.centroid_hz / ha.centroid_hz)), 2.0);
        EXPECT_GT(std::fabs(hb.level_db - ha.level_db), 30.0);
        const double octaves = std::log2(hb.centroid_hz / ha.centroid_hz);
        const double decibels = hb.level_db - ha.level_db;
        Heard was = ha;
        std::string figures;
        for (int k = 0; k <= c.steps; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const Heard h = heard(morph(c.a, c.b, k, c.steps));
            char line[64];
            std::snprintf(line, sizeof line, " %d: %.0f Hz %.1f dB;", k, h.centroid_hz, h.level_db);
            figures += line;
            const double lo_hz = std::min(ha.centroid_hz, hb.centroid_hz),
                         hi_hz = std::max(ha.centroid_hz, hb.centroid_hz);
            EXPECT_GE(h.centroid_hz, lo_hz * (1 - CENTROID_TOLERANCE));
            EXPECT_LE(h.centroid_hz, hi_hz * (1 + CENTROID_TOLERANCE));
            EXPECT_GE(h.level_db, std::min(ha.level_db, hb.level_db) - LEVEL_TOLERANCE_DB);
            EXPECT_LE(h.level_db, std::max(ha.level_db, hb.level_db) + LEVEL_TOLERANCE_DB);
            if (c.sliders_only && k > 0) {
                EXPECT_GE(way * std::log2(h.centroid_hz / was.centroid_hz),
                          std::log2(1 - CENTROID_TOLERANCE))
                    << "brightness went back";
                EXPECT_GE(way * (h.level_db - was.level_db), -LEVEL_TOLERANCE_DB)
                    << "level went back";
                EXPECT_LE(std::log2(h.centroid_hz / was.centroid_hz) / octaves,
                          MOST_EVEN_SHARES / c.steps)
                    << "brightness jumped";
                EXPECT_LE((h.level_db - was.level_db) / decibels, MOST_EVEN_SHARES / c.steps)
                    << "level jumped";
            }
            was = h;
        }
        RecordProperty(c.what, figures);
    }
}

// The walk of the patch screen heard while a chord sounds: each step sent as
// the parameter changes that make it, in parameter order, a sixteenth of a
// second apart. Once its changes have settled each step sounds as its patch
// held from the start, and no change clicks: no edge in the walk is sharper
// than the sharpest either end has of its own.

// The largest change of slope (second difference) between two samples.
double sharpest(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double worst = 0;
    for (std::size_t k = from + 1; k + 1 < to; ++k)
        worst = std::max(worst, double(std::fabs(x[k + 1] - 2 * x[k] + x[k - 1])));
    return worst;
}

// A chord held on `g`, or walked from `g` to `to`: each of `steps` steps a
// block of `block` frames; the left side.
std::vector<float> walked(const Genes& g, const Genes& to, int steps, int block) {
    voice::Synth synth(RATE);
    synth.set_patch(g.data());
    for (int note : CHORD.notes)
        synth.note_on(note, 100);
    std::vector<float> left(std::size_t(block * (steps + 1))), right(left.size());
    Genes now = g;
    for (int k = 0; k <= steps; ++k) {
        const Genes next = morph(g, to, k, steps);
        for (int p = 0; p < BREED_BODY_SIZE; ++p)
            if (next[std::size_t(p)] != now[std::size_t(p)])
                synth.set_parameter(p, next[std::size_t(p)]);
        now = next;
        synth.render(left.data() + k * block, right.data() + k * block, block);
    }
    return left;
}

TEST(NewSoundsHeard, EachStepOfTheMorphWalkedWhileAChordSoundsIsHeardAsItsPatchWithoutAClick) {
    // Still dull at its brightest, so that its own edges are soft and a
    // click would stand out.
    const Genes dull_loud = plain(60, 10, 127);
    struct Case {
        const char* what;
        Genes a, b;
    } cases[] = {
        {"dark and quiet to brighter and loud", dark_quiet, dull_loud},
        {"back", dull_loud, dark_quiet},
        // The chorus's sweep starts where it is switched on, so a walk that
        // switched it would not be heard as a patch held with it.
        {"a square to a sawtooth and square",
         with_sw1(dark_quiet, FT8 | SW1_PULSE | SW1_CHORUS_OFF),
         with_sw1(dull_loud, FT8 | SW1_PULSE | SW1_SAWTOOTH | SW1_CHORUS_OFF)},
    };
    constexpr int STEPS = 16, BLOCK = RATE / 16;
    constexpr double SAME_CENTROID = 0.02; // of the centroid
    constexpr double SAME_LEVEL_DB = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> walk = walked(c.a, c.b, STEPS, BLOCK);
        // From the end of the attack on.
        const std::size_t from = BLOCK / 2, to = walk.size();
        const double own = std::max(sharpest(walked(c.a, c.a, STEPS, BLOCK), from, to),
                                    sharpest(walked(c.b, c.b, STEPS, BLOCK), from, to));
        const double edge = sharpest(walk, from, to);
        char line[96];
        std::snprintf(line, sizeof line, "sharpest %.5f, the ends' own %.5f;", edge, own);
        std::string figures = line;
        EXPECT_LE(edge, own) << line;
        // Each step in the second half of its block, against its patch held.
        for (int k = 0; k <= STEPS; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const Genes patch = morph(c.a, c.b, k, STEPS);
            const std::vector<float> held = walked(patch, patch, k, BLOCK);
            const std::size_t at = std::size_t(k * BLOCK + BLOCK / 2), n = BLOCK / 2;
            const double walk_hz = test::spectrum_of(walk, at, n, RATE, 4096).centroid(20, 20000),
                         held_hz = test::spectrum_of(held, at, n, RATE, 4096).centroid(20, 20000);
            const double walk_db = test::db(test::rms_track(
                             {walk.begin() + long(at), walk.begin() + long(at + n)}, n)[0]),
                         held_db = test::db(test::rms_track(
                             {held.begin() + long(at), held.begin() + long(at + n)}, n)[0]);
            std::snprintf(line, sizeof line, " %d: %.0f/%.0f Hz %.2f/%.2f dB;", k, walk_hz, held_hz,
                          walk_db, held_db);
            figures += line;
            EXPECT_NEAR(walk_hz / held_hz, 1.0, SAME_CENTROID);
            EXPECT_NEAR(walk_db, held_db, SAME_LEVEL_DB);
        }
        RecordProperty(c.what, figures);
    }
}

// --- Variation ------------------------------------------------------------

// How far apart two sounds are heard: the RMS difference in dB of their
// energies in third-octave bands from 50 Hz to 16 kHz, in each tenth of a
// second of the render (attack, hold, release), each band held above 60 dB
// under the louder sound's loudest.
double distance_db(const std::vector<float>& x, const std::vector<float>& y) {
    constexpr std::size_t FRAME = RATE / 10;
    constexpr int BANDS = 26;
    auto bands = [](const std::vector<float>& s) {
        std::vector<double> out;
        for (std::size_t from = 0; from + FRAME <= s.size(); from += FRAME) {
            const test::Spectrum sp = test::spectrum_of(s, from, FRAME, RATE, 8192);
            for (int b = 0; b < BANDS; ++b) {
                const double lo = 50.0 * std::exp2(b / 3.0), hi = lo * std::exp2(1.0 / 3.0);
                double e = 1e-30;
                for (std::size_t k = sp.bin(lo); k < sp.bin(hi); ++k)
                    e += sp.mag[k] * sp.mag[k];
                out.push_back(10.0 * std::log10(e));
            }
        }
        return out;
    };
    const std::vector<double> bx = bands(x), by = bands(y);
    const double top =
        std::max(*std::max_element(bx.begin(), bx.end()), *std::max_element(by.begin(), by.end()));
    double sum = 0;
    for (std::size_t k = 0; k < bx.size(); ++k) {
        const double d = std::max(bx[k], top - 60) - std::max(by[k], top - 60);
        sum += d * d;
    }
    return std::sqrt(sum / double(bx.size()));
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

struct VaryCase {
    const char* what;
    Genes parent;
};

const VaryCase vary_cases[] = {
    {"a middling patch",
     with(plain(70, 40, 100), {{PWM, 50}, {SUB, 40}, {KYBD, 40}, {RES, 30}, {RATE_, 60}})},
    {"a slow bright pad with chorus I",
     with(plain(90, 10, 90), {{A, 40},
                              {R, 70},
                              {DCO_LFO, 8},
                              {RATE_, 70},
                              {NOISE, 20},
                              {SW1, FT8 | SW1_SAWTOOTH | SW1_CHORUS_I}})},
};

constexpr int VARY_SEEDS = 16;
// "Near": a small variation's mean distance under a fifth of a random
// patch's from the same parent (measured: a twenty-fifth for the middling
// patch, a twelfth for the pad). "Farther": a large one's at least two and a
// half times a small one's (measured: six and a half times, four and a half).
constexpr double NEAR_SHARE_OF_RANDOM = 0.2;
constexpr double LARGE_OVER_SMALL = 2.5;

TEST(NewSoundsHeard, ASmallVariationSoundsNearItsPatchAndALargeOneFarther) {
    for (const VaryCase& c : vary_cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> from = rendered(c.parent);
        double by_size[VARY_SIZES];
        std::string figures;
        for (int size = 0; size < VARY_SIZES; ++size) {
            std::vector<double> d;
            for (int seed = 1; seed <= VARY_SEEDS; ++seed) {
                BreedRandom random{std::uint64_t(seed)};
                d.push_back(distance_db(
                    from, rendered(vary(c.parent, vary_amount(VarySize(size)), random))));
            }
            by_size[size] = mean(d);
            figures += std::string(" ") + vary_size_name(VarySize(size)) + " " +
                       std::to_string(by_size[size]) + " dB,";
        }
        // Patches of sliders and switches drawn at random, from the parent's
        // point of view as strangers.
        std::vector<double> strangers;
        for (int seed = 1; seed <= VARY_SEEDS; ++seed) {
            BreedRandom random{std::uint64_t(1000 + seed)};
            Genes g{};
            for (int k = 0; k < BREED_SLIDERS; ++k)
                g[std::size_t(k)] = std::uint8_t(random.below(128));
            g[BREED_SW1] = std::uint8_t(random.below(128));
            g[BREED_SW2] = std::uint8_t(random.below(32));
            strangers.push_back(distance_db(from, rendered(g)));
        }
        const double random_patch = mean(strangers);
        figures += " random " + std::to_string(random_patch) + " dB";
        RecordProperty(c.what, figures);
        const double small = by_size[int(VarySize::small)], medium = by_size[int(VarySize::medium)],
                     large = by_size[int(VarySize::large)];
        EXPECT_GT(small, 0.0) << "a variation is heard at all";
        EXPECT_LT(small, NEAR_SHARE_OF_RANDOM * random_patch) << figures;
        EXPECT_GT(large, LARGE_OVER_SMALL * small) << figures;
        EXPECT_LT(small, medium) << figures;
        EXPECT_LT(medium, large) << figures;
    }
}

// --- Cross ------------------------------------------------------------------

// Parents apart only in sliders each of which brightens the sound as it
// rises, the brighter higher in every one.
struct CrossCase {
    const char* what;
    Genes darker, brighter;
};

const CrossCase cross_cases[] = {
    {"the cutoff apart", plain(45, 20, 100), plain(90, 20, 100)},
    {"the cutoff and the envelope's amount apart", plain(50, 0, 100), plain(90, 70, 100)},
    {"near, the cutoff eight apart", plain(64, 30, 100), plain(72, 30, 100)},
};

constexpr int CROSS_SEEDS = 12;

TEST(NewSoundsHeard, ACrossIsNoBrighterOrDarkerThanBothItsParents) {
    for (const CrossCase& c : cross_cases) {
        SCOPED_TRACE(c.what);
        const double lo = heard(c.darker).centroid_hz, hi = heard(c.brighter).centroid_hz;
        ASSERT_LT(lo, hi);
        std::string figures = "parents " + std::to_string(lo) + " " + std::to_string(hi) + ":";
        for (bool darker_first : {true, false})
            for (int seed = 1; seed <= CROSS_SEEDS; ++seed) {
                SCOPED_TRACE(seed);
                BreedRandom random{std::uint64_t(seed)};
                const Genes child = darker_first ? cross(c.darker, c.brighter, random)
                                                 : cross(c.brighter, c.darker, random);
                const double hz = heard(child).centroid_hz;
                figures += " " + std::to_string(int(hz));
                EXPECT_GE(hz, lo * (1 - CENTROID_TOLERANCE));
                EXPECT_LE(hz, hi * (1 + CENTROID_TOLERANCE));
            }
        RecordProperty(c.what, figures);
    }
}

// --- The commands ---------------------------------------------------------

// tonewright morph and cross keep their patches in a bank of the library, and
// tonewright render plays that bank into a folder of sound files, one a
// slot: the files heard as what the commands say they made. The morph's
// files sound as its steps, one after the other brighter and louder; each
// cross's file no brighter or darker than both parents'.
int tonewright(const std::string& library, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::tonewright_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::Ran r =
        test::run_program(argv, std::chrono::seconds(60),
                          {{"TONEWRIGHT_LIBRARY", library}, test::quiet_leak_report()});
    EXPECT_TRUE(r.ok()) << args[0] << ": " << test::describe_status(r.status) << "\n" << r.err;
    return r.ok() ? 0 : 1;
}

test::Bytes patch_file_of(const Genes& g) {
    return test::patch_file(test::Bytes(g.begin(), g.begin() + BREED_SLIDERS), g[SW1], g[SW2]);
}

// A sound file's samples (interleaved stereo) and how it is heard.
struct Played {
    std::vector<float> samples;
    Heard heard;
};

// The files of a folder, in the order of their names (the slots').
std::vector<Played> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<Played> out;
    for (const std::string& name : names) {
        const test::Recording r = test::read_recording(name);
        EXPECT_TRUE(r.read) << name << ": " << r.error;
        EXPECT_EQ(r.info.samplerate, RATE) << name;
        if (r.read) out.push_back({r.samples, heard(mono_of(r.samples))});
    }
    return out;
}

// The largest difference between two renders' samples, or 1 when their
// lengths differ.
double furthest(const std::vector<float>& x, const std::vector<float>& y) {
    if (x.size() != y.size()) return 1.0;
    double d = 0;
    for (std::size_t k = 0; k < x.size(); ++k)
        d = std::max(d, double(std::fabs(x[k] - y[k])));
    return d;
}

TEST(NewSoundsHeard, TheCommandsPatchesRenderedByTheRenderCommandSoundAsTheirMaking) {
    constexpr int STEPS = 4, CHILDREN = 6;
    constexpr double LSB_24 = 1.0 / (1 << 23);
    const CrossCase& parents = cross_cases[1];
    struct Case {
        const char* what;
        std::vector<std::string> make; // the command, its patches "dark.jno", "bright.jno"
        std::size_t patches;
        bool steps; // a morph's steps, in order
    } cases[] = {
        {"morph",
         {"morph", "quiet.jno", "loud.jno", "--steps", std::to_string(STEPS)},
         STEPS + 1,
         true},
        {"cross",
         {"cross", "dark.jno", "bright.jno", "--count", std::to_string(CHILDREN), "--seed", "5"},
         CHILDREN,
         false},
    };
    test::TempDir dir("tw-heard");
    const std::string library = dir / "library.sqlite";
    test::write_file(dir / "quiet.jno", patch_file_of(dark_quiet));
    test::write_file(dir / "loud.jno", patch_file_of(bright_loud));
    test::write_file(dir / "dark.jno", patch_file_of(parents.darker));
    test::write_file(dir / "bright.jno", patch_file_of(parents.brighter));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> make = c.make;
        for (std::string& arg : make)
            if (arg.ends_with(".jno")) arg = dir / arg;
        make.insert(make.end(), {"--into", std::string("lib:") + c.what});
        ASSERT_EQ(tonewright(library, make), 0);
        const std::string folder = dir / (std::string(c.what) + "/");
        ASSERT_EQ(tonewright(library, {"render", std::string("lib:") + c.what, folder, "--notes",
                                       "C3 E3 G3/400", "--seconds", "0.6", "--rate", "48000"}),
                  0);
        const std::vector<Played> files = files_in(folder);
        ASSERT_EQ(files.size(), c.patches);
        std::string figures;
        for (std::size_t k = 0; k < files.size(); ++k) {
            SCOPED_TRACE(k);
            const Heard& h = files[k].heard;
            figures += " " + std::to_string(int(h.centroid_hz)) + " Hz " +
                       std::to_string(h.level_db) + " dB;";
            if (c.steps) {
                // The step's own samples, to the file's 24 bits.
                const Genes step = morph(dark_quiet, bright_loud, int(k), STEPS);
                EXPECT_LE(furthest(files[k].samples,
                                   voice::render_phrase(step.data(), CHORD, SECONDS, RATE)),
                          LSB_24);
                if (k > 0) {
                    EXPECT_GT(h.centroid_hz, files[k - 1].heard.centroid_hz);
                    EXPECT_GT(h.level_db, files[k - 1].heard.level_db);
                }
            } else {
                EXPECT_GE(h.centroid_hz,
                          heard(parents.darker).centroid_hz * (1 - CENTROID_TOLERANCE));
                EXPECT_LE(h.centroid_hz,
                          heard(parents.brighter).centroid_hz * (1 + CENTROID_TOLERANCE));
            }
        }
        RecordProperty(c.what, figures);
    }
}

} // namespace
} // namespace tw
