// tonewright name, tag, favourite, note: a patch of the library named,
// tagged, marked, noted.
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/library_text.h"
#include "commands/patch_ref.h"
#include "patchlib/patch_text.h"

#include <cstdio>

namespace tw {

namespace {

// A macro, not a constant like CHANGE_STATUS, because the usage texts below join it to the string
// literals around it, which only literals can do.
#define PATCH_HELP                                                                                 \
    "PATCH is a library id (as find prints it), a patch file (.jno) or FILE:A11 for\n"             \
    "a slot of a bank file; a file's patch not in the library yet is imported first.\n"

// What each exit status of a change to one patch means.
constexpr const char* CHANGE_STATUS =
    "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"
    "that is not there or a library that cannot be opened or is read-only.";

} // namespace

const CommandForm NAME = {
    .name = "name",
    .operands = "PATCH NAME",
    .summary = "give a patch a name",
    .usage = "Usage: tonewright name PATCH NAME [--library FILE]\n"
             "\n"
             "Gives the patch a name: any text of up to 64 characters.\n" PATCH_HELP "\n",
    .status = CHANGE_STATUS,
    .options = "--library",
    .run = name_command,
};

const CommandForm TAG = {
    .name = "tag",
    .operands = "PATCH TAG...",
    .summary = "give a patch tags, or take them away",
    .usage =
        "Usage: tonewright tag PATCH TAG... [--remove] [--library FILE]\n"
        "\n"
        "Gives the patch the tags (each up to 64 characters), or takes them away.\n" PATCH_HELP "\n"
        "  --remove           take the tags away\n",
    .status = CHANGE_STATUS,
    .options = "--remove --library",
    .run = tag_command,
};

const CommandForm FAVOURITE = {
    .name = "favourite",
    .operands = "PATCH",
    .summary = "mark a patch a favourite, or take the mark away",
    .usage =
        "Usage: tonewright favourite PATCH [--remove] [--library FILE]\n"
        "\n"
        "Marks the patch as a favourite (find --favourites), or takes the mark away.\n" PATCH_HELP
        "\n"
        "  --remove           take the mark away\n",
    .status = CHANGE_STATUS,
    .options = "--remove --library",
    .run = favourite_command,
};

const CommandForm NOTE = {
    .name = "note",
    .operands = "PATCH TEXT",
    .summary = "give a patch a note (\"\" takes it away)",
    .usage = "Usage: tonewright note PATCH TEXT [--library FILE]\n"
             "\n"
             "Gives the patch a note: any text, which find searches with the name and the\n"
             "tags. An empty TEXT (\"\") takes the note away.\n" PATCH_HELP "\n",
    .status = CHANGE_STATUS,
    .options = "--library",
    .run = note_command,
};

namespace {

// The patch a change is made to: the library opened for writing, the patch
// found there (a file's imported first), and the patch as it was before the
// change, for its name and marks.
struct Change {
    std::unique_ptr<PatchLibrary> lib;
    PatchId id = 0;
    LibraryPatch was;
};

// The exit status on failure, else -1.
int begin_change(const CommandForm& form, const CommandArgs& a, Change& c) {
    // Opening the library and finding the patch fail with 2, reading the found patch with 1.
    // Callers stop on a status of 0 or more, so -1 alone lets the change go ahead.
    c.lib = open_command_library(form, a, PatchLibrary::Access::read_write);
    if (!c.lib) return 2;
    PatchRef patch;
    std::string error;
    // The true asks for an import. import_file commits that in a transaction of its own, so the
    // file's patches stay in the library even if the change after it fails.
    if (!resolve_patch(c.lib.get(), a.files[0], true, patch, error)) {
        library_tell(form, error);
        return 2;
    }
    // resolve_patch sets the id on each success when it has a library and may import, so there is
    // one to read here.
    c.id = *patch.id;
    // Read before the change, so the report can tell a real change from one that set what was
    // there already.
    if (c.lib->get(c.id, c.was, error)) return -1;
    library_tell(form, error);
    return 1;
}

// "patch 42 "Brass Section"", as the owner knows it, escaped for a terminal.
std::string patch_called(PatchId id, const std::string& name) {
    return "patch " + std::to_string(id) + " \"" + shown(name) + "\"";
}

// The tags, shown, with commas.
std::string listed(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& t : tags)
        out += (out.empty() ? "" : ", ") + shown(t);
    return out;
}

// The tags of `given` that are not in `changed`, case aside.
std::vector<std::string> unchanged(const std::vector<std::string>& given,
                                   const std::vector<std::string>& changed) {
    // Given Brass, brass and 80s with 80s changed, this returns Brass alone: the second inner loop
    // drops a repeat in another case, and the first spelling given is kept.
    std::vector<std::string> out;
    for (const std::string& g : given) {
        bool found = false;
        for (const std::string& c : changed)
            found = found || fold_case(c) == fold_case(g);
        for (const std::string& o : out)
            found = found || fold_case(o) == fold_case(g);
        if (!found) out.push_back(g);
    }
    return out;
}

// One line of what was done; 0, or 1 when the change failed.
int changed(const CommandForm& form, bool ok, const std::string& error, const std::string& done) {
    // Callers build the done text before they look at success, so on failure it is dropped and
    // only the error is told.
    if (!ok) {
        library_tell(form, error);
        return 1;
    }
    std::printf("%s\n", done.c_str());
    return 0;
}

} // namespace

// Takes the same course as the three commands below: begin_change, one change through the library,
// then one line through changed().
int name_command(const CommandArgs& a) {
    const std::string& name = a.files[1];
    Change c;
    if (int status = begin_change(NAME, a, c); status >= 0) return status;
    std::string error;
    const bool ok = c.lib->set_name(c.id, name, error);
    // An error that opens with a quote mark is taken as a complaint about the name given and goes
    // to library_usage_error; any other gives status 1. The test reads the message text, so the
    // wording of set_name's errors and this prefix must change together.
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(NAME, error);
    return changed(NAME, ok, error,
                   c.was.name == name ? patch_called(c.id, name) + ": the name it had already"
                                      : patch_called(c.id, name) + ": named so (it was \"" +
                                            shown(c.was.name) + "\")");
}

int tag_command(const CommandArgs& a) {
    Change c;
    if (int status = begin_change(TAG, a, c); status >= 0) return status;
    const std::vector<std::string> tags(a.files.begin() + 1, a.files.end());
    const bool removing = a.has("--remove");
    std::vector<std::string> done;
    std::string error;
    // The report below takes done as the tags really added or removed, and whatever was asked for
    // beyond them as no change.
    const bool ok = removing ? c.lib->remove_tags(c.id, tags, &done, error)
                             : c.lib->add_tags(c.id, tags, &done, error);
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(TAG, error);
    const std::vector<std::string> rest = unchanged(tags, done);
    // With brass and 80s asked for and only brass new, the line reads: patch 42 "Brass Section":
    // tagged brass; it had already 80s. When nothing changed, the first part and its semicolon
    // fall away.
    std::string line = patch_called(c.id, c.was.name) + ": ";
    if (!done.empty()) line += (removing ? "untagged " : "tagged ") + listed(done);
    if (!rest.empty())
        line += (done.empty() ? "" : "; ") +
                std::string(removing ? "it had no tag " : "it had already ") + listed(rest);
    return changed(TAG, ok, error, line);
}

int note_command(const CommandArgs& a) {
    const std::string& note = a.files[1];
    Change c;
    if (int status = begin_change(NOTE, a, c); status >= 0) return status;
    std::string error;
    const bool ok = c.lib->set_note(c.id, note, error);
    // A complaint about the text itself is known by these opening words, where names and tags are
    // known by a quote mark.
    if (!ok && error.rfind("a note is", 0) == 0) return library_usage_error(NOTE, error);
    // Sameness is tested first, so an empty note on a patch that had none is reported as the note
    // it had already, not as one taken away.
    const char* what = note == c.was.note ? "the note it had already"
                       : note.empty()     ? "note taken away"
                                          : "note set";
    return changed(NOTE, ok, error, patch_called(c.id, c.was.name) + ": " + what);
}

int favourite_command(const CommandArgs& a) {
    Change c;
    if (int status = begin_change(FAVOURITE, a, c); status >= 0) return status;
    // The mark is set, not toggled: running the command twice without --remove leaves the patch a
    // favourite.
    const bool mark = !a.has("--remove");
    std::string error;
    const bool ok = c.lib->set_favourite(c.id, mark, error);
    // Compares with the mark read before the change. With --remove on a patch that was no
    // favourite, both are false and the line says: not a favourite, as before.
    const char* what = mark == c.was.favourite
                           ? (mark ? "a favourite already" : "not a favourite, as before")
                           : (mark ? "marked a favourite" : "no longer a favourite");
    return changed(FAVOURITE, ok, error, patch_called(c.id, c.was.name) + ": " + what);
}

} // namespace tw
