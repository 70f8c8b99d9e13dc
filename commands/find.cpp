// tonewright find: patches of the library by words, tags, parameters and likeness.
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/library_text.h"
#include "commands/patch_ref.h"

#include <cstdio>

namespace tw {

// FIND also goes to library_tell and library_usage_error, which head their lines on standard error
// with its name. The default of 50 named in the text is not set in this command: without --limit,
// q.limit stays as PatchQuery made it, so the two must agree.
const CommandForm FIND = {
    .name = "find",
    .operands = "[WORDS...]",
    .summary = "patches by words, tags, parameters (\"VCF Cutoff>80\") or likeness",
    .usage = "Usage: tonewright find [WORDS...] [--tag T]... [--where EXPR]... [--favourites]\n"
             "                       [--like PATCH [--within N]] [--limit N] [--offset N]\n"
             "                       [--json] [--library FILE]\n"
             "       tonewright find --family PATCH [--json] [--library FILE]\n"
             "\n"
             "Lists the patches of the library, lowest id first: those whose name, tags or\n"
             "note hold every word (a word's beginning is enough, case aside), with every tag\n"
             "given, and for which every condition holds. With --like, the nearest to PATCH\n"
             "come first. One line a patch: id, name, [tags], * for a favourite, how many\n"
             "places it was found, and some of its values; for a patch made by vary, morph or\n"
             "cross, how it was made (\"variation of 42\"). --family lists the patches PATCH\n"
             "was made from (the oldest first), PATCH itself, and those made from it.\n"
             "\n"
             "  --tag T            only patches with the tag T\n"
             "  --where EXPR       a condition in the listing's names: \"VCF Cutoff>80\",\n"
             "                     \"Chorus=2\", \"VCA=GATE\" (= != < <= > >=)\n"
             "  --favourites       only the favourites\n"
             "  --like PATCH       the nearest to PATCH first (a library id, a .jno file or\n"
             "                     FILE:A11): the distance is the sum of the sliders'\n"
             "                     differences, and 32 for each switch setting that differs\n"
             "  --within N         with --like: only those at a distance of N or less\n"
             "  --limit N          at most N patches (default 50; 0 for all); when more\n"
             "                     match, standard error says how many\n"
             "  --offset N         skip the first N\n"
             "  --json             one JSON object a line: id, name, tags, favourite, note,\n"
             "                     places, body (the 18 bytes as 36 hex digits) and sources\n"
             "                     (each with file and slot or offset, or port, and time);\n"
             "                     for a patch made here also parents (their ids) and made\n"
             "  --family PATCH     PATCH's ancestors, PATCH, its descendants\n",
    .status = "0 done (also when nothing is found), 1 the library could not be read,\n"
              "2 bad arguments or a library that cannot be opened.",
    .options =
        "--tag --where --favourites --like --within --limit --offset --json --family --library",
    .run = find_command,
};

namespace {

// Takes digits alone, so a sign, a space or an empty text is refused, and "007" gives 7. Nine
// digits at most keep the value at 999999999 or below: it fits a 32-bit int and std::stoi cannot
// throw. On false `out` is left as it was.
bool count_value(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    out = std::stoi(text);
    return true;
}

// --family: the ancestors oldest first, the patch, the descendants nearest first.
int family(PatchLibrary& lib, const CommandArgs& a) {
    std::string error;
    PatchRef patch;
    std::vector<PatchId> up, down;
    // A reference can resolve without an id, so the family is looked up only for a patch that has
    // one; the test of patch.id below then answers for the others.
    if (!resolve_patch(&lib, a.last("--family"), false, patch, error) ||
        (patch.id && !lib.family(*patch.id, up, down, error))) {
        library_tell(FIND, error);
        return 2;
    }
    if (!patch.id) {
        library_tell(FIND, a.last("--family") + " is not in the library");
        return 2;
    }
    // `up` comes nearest first and is turned round here: with up {7, 3}, the patch 9 and down
    // {12}, the lines are 3, 7, 9, 12.
    std::vector<PatchId> ids(up.rbegin(), up.rend());
    ids.push_back(*patch.id);
    ids.insert(ids.end(), down.begin(), down.end());
    for (PatchId id : ids) {
        LibraryPatch p;
        if (!lib.get(id, p, error)) {
            library_tell(FIND, error);
            return 1;
        }
        std::printf("%s\n", (a.has("--json") ? patch_json(p) : patch_line(p)).c_str());
    }
    return 0;
}

} // namespace

// Everything that can be judged from the arguments alone is checked before the library is opened,
// so a usage error never depends on the library. --like and --family need the open library and
// come after it.
int find_command(const CommandArgs& a) {
    PatchQuery q;
    q.words = a.files;
    q.tags = a.all("--tag");
    q.favourites_only = a.has("--favourites");
    q.with_sources = a.has("--json");
    for (const std::string& w : a.all("--where")) {
        ParameterCondition c;
        std::string error;
        if (!parse_condition(w, c, error)) return library_usage_error(FIND, error);
        q.where.push_back(c);
    }
    // Each entry points into q, so count_value writes straight to the query. An option that was
    // not given is passed over and leaves PatchQuery's own value in place.
    struct {
        const char* option;
        int* value;
    } counts[] = {{"--within", &q.within}, {"--limit", &q.limit}, {"--offset", &q.offset}};
    for (const auto& c : counts) {
        if (!a.has(c.option)) continue;
        if (!count_value(a.last(c.option), *c.value))
            return library_usage_error(FIND, "bad value '" + a.last(c.option) + "' for " +
                                                 c.option + ": a whole number from 0");
    }
    if (a.has("--within") && !a.has("--like"))
        return library_usage_error(FIND, "--within needs --like");
    // A limit of 0 typed by the user means all and becomes -1. `shown` is then negative too, so
    // the tests for `shown > 0` below neither raise the limit nor stop the listing.
    if (a.has("--limit") && q.limit == 0) q.limit = -1;
    // --within is missing from this list because the check above has already tied it to --like,
    // which is in it.
    if (a.has("--family") &&
        (!a.files.empty() || a.has("--tag") || a.has("--where") || a.has("--like") ||
         a.has("--favourites") || a.has("--limit") || a.has("--offset")))
        return library_usage_error(FIND, "--family takes no words and no other option but --json");
    auto lib = open_command_library(FIND, a, PatchLibrary::Access::read_only);
    if (!lib) return 2;
    std::string error;
    if (a.has("--like")) {
        PatchRef like;
        if (!resolve_patch(lib.get(), a.last("--like"), false, like, error)) {
            library_tell(FIND, error);
            return 2;
        }
        // Only the body is taken, not the id, so PATCH may be a file the library does not hold.
        q.like = like.body;
    }
    if (a.has("--family")) return family(*lib, a);
    // Printed as they are read: all of a million patches is never held at
    // once. One more than the limit is asked for, to know whether more match.
    const int shown = q.limit;
    // With a limit of 50 the query asks for 51. The nine digits of count_value leave room in the
    // int for this one more.
    if (shown > 0) ++q.limit;
    const bool json = a.has("--json");
    int printed = 0;
    bool more = false;
    const bool ok = lib->find_each(
        q,
        [&](const LibraryPatch& p) {
            // The call after the last line to show, the 51st for a limit of 50, prints nothing: it
            // only records that more match, and returning false ends the reading.
            if (shown > 0 && printed == shown) {
                more = true;
                return false;
            }
            std::printf("%s\n", (json ? patch_json(p) : patch_line(p)).c_str());
            ++printed;
            return true;
        },
        error);
    if (!ok) {
        library_tell(FIND, error);
        return 1;
    }
    // The second query for the total is made only when something was left out, so a listing that
    // fits its limit does not pay for it.
    if (more) {
        q.limit = shown;
        std::int64_t total = 0;
        if (!lib->count_found(q, total, error)) {
            library_tell(FIND, error);
            return 1;
        }
        // Standard output may be buffered while standard error is not; without the flush the note
        // could come before the patches it speaks of.
        std::fflush(stdout);
        // With --offset 100 and --limit 50 the note says "patches 101 to 150", and 150 is also the
        // offset to give for the next ones.
        const std::int64_t next = std::int64_t(q.offset) + shown;
        library_tell(FIND, "patches " + std::to_string(q.offset + 1) + " to " +
                               std::to_string(next) + " of " + std::to_string(total) +
                               " shown; --limit 0 shows them all, --offset " +
                               std::to_string(next) + " the next");
    }
    return 0;
}

} // namespace tw
