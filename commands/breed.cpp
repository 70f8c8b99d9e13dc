// tonewright vary, morph, cross: new patches made from patches of the
// library, each kept there with its parents and how it was made.
#include "edit/breed.h"
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/library_text.h"
#include "commands/patch_ref.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace tw {

namespace {

constexpr int MOST_PATCHES = 128; // what one library bank holds
constexpr int DEFAULT_COUNT = 8;
constexpr int DEFAULT_STEPS = 16;

// A macro and not a constant, because the usage texts below are joined from adjacent string
// literals at compile time. It ends in a newline, so the text after it starts on a fresh line.
#define BREED_PATCH_HELP                                                                           \
    "A patch is a library id (as find prints it, or lib:ID), a patch file (.jno) or\n"             \
    "FILE:A11 for a slot of a bank file; a file's patch not in the library yet is\n"               \
    "imported first. Each patch made is kept in the library with its parents and how\n"            \
    "it was made (find --family ID lists them); one line a patch, as find prints it.\n"

#define INTO_HELP                                                                                  \
    "  --into lib:BANK    also into the first free slots of the library bank BANK\n"               \
    "                     (made when it is not there)\n"

} // namespace

// Shared by the three forms; the numbers have to agree with what the helpers and keep return
// below.
#define BREED_STATUS                                                                               \
    "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"                       \
    "that is not there, a bank without room, or a library that cannot be\n"                        \
    "opened or is read-only."

// The default and the limit in the usage text are typed by hand, so a change to DEFAULT_COUNT or
// MOST_PATCHES has to be made here too. An option read with a.has below is also named in .options.
const CommandForm VARY = {
    .name = "vary",
    .operands = "PATCH",
    .summary = "variations: a few sliders moved a little",
    .usage = "Usage: tonewright vary PATCH [--count N] [--amount A] [--seed S]\n"
             "                       [--into lib:BANK] [--library FILE]\n"
             "\n"
             "Variations of PATCH: in each a few sliders moved a little, a switch only now\n"
             "and then.\n" BREED_PATCH_HELP "\n"
             "  --count N          how many (default 8, at most 128)\n"
             "  --amount A         small (the default), medium, large, or the most a slider\n"
             "                     moves, 1 to 127\n"
             "  --seed S           the same variations for the same S (a whole number)\n" INTO_HELP,
    .status = BREED_STATUS,
    .options = "--count --amount --seed --into --library",
    .run = vary_command,
};

// The limit is 127 steps and not 128 because both ends are made too: 127 steps give 128 patches,
// which is MOST_PATCHES.
const CommandForm MORPH = {
    .name = "morph",
    .operands = "A B",
    .summary = "the patches on the way from A to B",
    .usage =
        "Usage: tonewright morph A B [--steps N] [--into lib:BANK] [--library FILE]\n"
        "\n"
        "The patches on the way from A to B, both ends included: each slider a share\n"
        "of the way, each switch A's before the middle and B's from it.\n" BREED_PATCH_HELP "\n"
        "  --steps N          N steps, N + 1 patches (default 16, at most 127)\n" INTO_HELP,
    .status = BREED_STATUS,
    .options = "--steps --into --library",
    .run = morph_command,
};

const CommandForm CROSS = {
    .name = "cross",
    .operands = "A B",
    .summary = "children of A and B, each parameter from one or between",
    .usage = "Usage: tonewright cross A B [--count N] [--seed S] [--into lib:BANK]\n"
             "                        [--library FILE]\n"
             "\n"
             "Children of A and B: each slider A's, B's or a value between, each switch\n"
             "A's or B's.\n" BREED_PATCH_HELP "\n"
             "  --count N          how many (default 8, at most 128)\n"
             "  --seed S           the same children for the same S (a whole number)\n" INTO_HELP,
    .status = BREED_STATUS,
    .options = "--count --seed --into --library",
    .run = cross_command,
};

namespace {

// A count, a step or a seed: up to 19 digits, so that a 64-bit seed fits
// (host/preferences' whole_number reads into an int).
bool unsigned_number(const std::string& text, std::uint64_t most, std::uint64_t& out) {
    // Nineteen digits are at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so the loop cannot overflow. Leading zeros count as digits, and an
    // empty text is refused.
    if (text.empty() || text.size() > 19) return false;
    out = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        out = out * 10 + std::uint64_t(ch - '0');
    }
    // out is already overwritten when this is false, so a caller may use it only after true.
    return out <= most;
}

// What a run of one of them makes: the bodies, each with its name and lineage.
struct Made {
    // keep stores this body under name when there is a lineage; without one it looks the body up
    // and leaves name unused.
    PatchBody body{};
    std::string name;
    std::optional<PatchLineage> lineage; // none: a parent itself (a morph's ends)
};

// The options they share; the exit status of a bad one, else -1.
struct Common {
    // Read by vary and cross; morph takes its number of patches from --steps instead.
    int count = DEFAULT_COUNT;
    std::uint64_t seed = 0;
    std::string into; // the bank's name, "" for none
};

// Callers return any status of 0 or more at once and go on at -1. The form is passed so that the
// error is told for the command that was run.
int common_options(const CommandForm& form, const CommandArgs& a, Common& out) {
    std::uint64_t n = 0;
    if (a.has("--count")) {
        if (!unsigned_number(a.last("--count"), MOST_PATCHES, n) || n == 0)
            return library_usage_error(form, "bad value '" + a.last("--count") +
                                                 "' for --count: 1 to " +
                                                 std::to_string(MOST_PATCHES));
        out.count = int(n);
    }
    if (a.has("--seed")) {
        // The largest seed taken is 1844674407370955161, a tenth of the 64-bit range; the number
        // parser's own limit of 19 digits still lets it through.
        if (!unsigned_number(a.last("--seed"), UINT64_MAX / 10, out.seed))
            return library_usage_error(form, "bad value '" + a.last("--seed") +
                                                 "' for --seed: a whole number");
    } else {
        // Without --seed two draws fill the high and low halves, and the clock is mixed in, so the
        // seed changes between runs even where random_device repeats itself.
        std::random_device device;
        out.seed = (std::uint64_t(device()) << 32) ^ std::uint64_t(device()) ^
                   std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    if (a.has("--into")) {
        const std::string v = a.last("--into");
        // rfind from position 0 tests only the start of the text, and a length of 4 means that
        // nothing follows "lib:".
        if (v.rfind("lib:", 0) != 0 || v.size() == 4)
            return library_usage_error(form, "--into takes lib:BANK, a bank of the library");
        out.into = v.substr(4);
    }
    return -1;
}

// The parents from the library (a file's patch imported first).
int parents(const CommandForm& form, const CommandArgs& a, std::unique_ptr<PatchLibrary>& lib,
            std::vector<PatchRef>& out) {
    // Opened for writing already here, because resolving a patch file may import it. That happens
    // before keep begins its transaction, so a rollback there does not take the import back.
    lib = open_command_library(form, a, PatchLibrary::Access::read_write);
    if (!lib) return 2;
    for (const std::string& word : a.files) {
        PatchRef r;
        std::string error;
        if (!resolve_patch(lib.get(), word, true, r, error)) {
            library_tell(form, error);
            return 2;
        }
        // The order of the operands is kept: the commands read A as the first entry and B as the
        // second.
        out.push_back(r);
    }
    return -1;
}

// The free slots of bank `name` for `n` patches, lowest first; the bank made
// when it is not there. -1 and a line when it has too few.
int free_slots(const CommandForm& form, PatchLibrary& lib, const std::string& name, int n,
               std::vector<int>& out) {
    LibraryBank bank;
    BankSlots slots;
    std::string error;
    if (!lib.bank(name, bank, slots, error)) {
        // A missing bank is told from other failures by the start of the error text, so the
        // library's wording "no bank" matters here. Any other error, or a bank that cannot be
        // made, ends with status 1.
        if (error.rfind("no bank", 0) != 0 || !lib.bank_new(name, error)) {
            library_tell(form, error);
            return 1;
        }
        slots = BankSlots{};
    }
    // Stops as soon as n slots are found. With slots 0 and 2 taken and n = 3 it gives 1, 3 and 4.
    for (int s = 0; s < BANK_SLOTS && int(out.size()) < n; ++s)
        if (!slots[std::size_t(s)]) out.push_back(s);
    if (int(out.size()) < n) {
        library_tell(form, "the bank " + name + " has " + std::to_string(out.size()) +
                               " free slots, not " + std::to_string(n) + "; nothing was made");
        // The caller rolls back on this status, which also undoes a bank made above.
        return 2;
    }
    return -1;
}

// Keeps what was made (in one transaction, with the bank's slots), then
// prints one line a patch.
int keep(const CommandForm& form, PatchLibrary& lib, const std::vector<Made>& made,
         const std::string& into) {
    std::string error;
    // Captures error by reference, so it tells whatever the call that just failed wrote there. The
    // rollback drops the patches, the slots and a new bank together.
    auto fail = [&](int status) {
        lib.rollback();
        library_tell(form, error);
        return status;
    };
    if (!lib.begin(error)) return fail(1);
    std::vector<int> slots;
    if (!into.empty())
        if (int status = free_slots(form, lib, into, int(made.size()), slots); status >= 0) {
            // Not through fail: free_slots has told its own line already, and only the rollback is
            // left to do.
            lib.rollback();
            return status;
        }
    std::vector<PatchId> ids;
    for (std::size_t k = 0; k < made.size(); ++k) {
        const Made& m = made[k];
        PatchLibrary::Added added;
        std::optional<PatchId> known;
        if (!m.lineage) {
            // A morph's end is one of the parents, in the library since parents ran, so its id is
            // looked up and no new patch or lineage is added for it.
            if (!lib.lookup(m.body, known, error) || !known) return fail(1);
            added.id = *known;
        } else if (!lib.add_made(m.body, m.name, *m.lineage, added, error)) {
            return fail(1);
        }
        ids.push_back(added.id);
        // slots has one entry for each patch made, in the same order, so made[k] goes to slots[k].
        if (!into.empty() && !lib.bank_put(into, slots[k], added.id, error)) return fail(1);
    }
    if (!lib.commit(error)) return fail(1);
    // Printed only after the commit, so a line never names a patch that was rolled back. A failed
    // read here gives status 1 although the patches are kept.
    for (PatchId id : ids) {
        LibraryPatch p;
        if (!lib.get(id, p, error)) {
            library_tell(form, error);
            return 1;
        }
        std::printf("%s\n", patch_line(p).c_str());
    }
    return 0;
}

} // namespace

int vary_command(const CommandArgs& a) {
    Common c;
    // Options are checked before the library is opened, so a bad one changes nothing there.
    if (int status = common_options(VARY, a, c); status >= 0) return status;
    VaryAmount amount = vary_amount(VarySize::small);
    if (a.has("--amount")) {
        const auto given = parse_vary_amount(a.last("--amount"));
        if (!given)
            return library_usage_error(VARY,
                                       "bad value '" + a.last("--amount") +
                                           "' for --amount: small, medium, large or 1 to 127");
        amount = *given;
    }
    std::unique_ptr<PatchLibrary> lib;
    std::vector<PatchRef> p;
    if (int status = parents(VARY, a, lib, p); status >= 0) return status;
    // One generator runs through the whole loop. With the same seed, parent and amount, --count 3
    // therefore makes the first three patches of --count 8.
    BreedRandom random(c.seed);
    std::vector<Made> made;
    for (int k = 1; k <= c.count; ++k)
        made.push_back({vary(p[0].body, amount, random), p[0].name + " v" + std::to_string(k),
                        PatchLineage{PatchLineage::variation, *p[0].id}});
    return keep(VARY, *lib, made, c.into);
}

int morph_command(const CommandArgs& a) {
    Common c;
    if (int status = common_options(MORPH, a, c); status >= 0) return status;
    int steps = DEFAULT_STEPS;
    if (a.has("--steps")) {
        std::uint64_t n = 0;
        // Zero is refused, since k out of steps would have no meaning.
        if (!unsigned_number(a.last("--steps"), MOST_PATCHES - 1, n) || n == 0)
            return library_usage_error(MORPH, "bad value '" + a.last("--steps") +
                                                  "' for --steps: 1 to " +
                                                  std::to_string(MOST_PATCHES - 1));
        steps = int(n);
    }
    std::unique_ptr<PatchLibrary> lib;
    std::vector<PatchRef> p;
    if (int status = parents(MORPH, a, lib, p); status >= 0) return status;
    std::vector<Made> made;
    // Both ends are counted: with 4 steps k runs from 0 to 4, which makes five patches named from
    // "0/4" to "4/4".
    for (int k = 0; k <= steps; ++k) {
        Made m{morph(p[0].body, p[1].body, k, steps),
               p[0].name + " > " + p[1].name + " " + std::to_string(k) + "/" +
                   std::to_string(steps),
               std::nullopt};
        // The ends keep an empty lineage, so keep looks them up by body; this needs morph to give
        // the parents' bodies unchanged at k = 0 and k = steps. With one step there are only ends,
        // and no new patch is stored.
        if (k > 0 && k < steps)
            m.lineage = PatchLineage{PatchLineage::morph, *p[0].id, *p[1].id, k, steps};
        made.push_back(m);
    }
    return keep(MORPH, *lib, made, c.into);
}

int cross_command(const CommandArgs& a) {
    Common c;
    if (int status = common_options(CROSS, a, c); status >= 0) return status;
    std::unique_ptr<PatchLibrary> lib;
    std::vector<PatchRef> p;
    if (int status = parents(CROSS, a, lib, p); status >= 0) return status;
    // Children are drawn in turn from this one generator, so the same seed and the same parents in
    // the same order give the same children.
    BreedRandom random(c.seed);
    std::vector<Made> made;
    for (int k = 1; k <= c.count; ++k)
        made.push_back({cross(p[0].body, p[1].body, random),
                        p[0].name + " x " + p[1].name + " " + std::to_string(k),
                        PatchLineage{PatchLineage::cross, *p[0].id, *p[1].id}});
    return keep(CROSS, *lib, made, c.into);
}

} // namespace tw
