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
    .section = Section::library,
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
    .section = Section::library,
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
    .section = Section::library,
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
    .section = Section::library,
    .options = "--library",
    .run = note_command,
};

namespace {

// Opens the library for a change and finds the patch; the exit status on failure, else -1.
int patch_for_change(const CommandForm& form, const CommandArgs& a,
                     std::unique_ptr<PatchLibrary>& lib, PatchRef& patch) {
    lib = open_command_library(form, a, PatchLibrary::Access::read_write);
    if (!lib) return 2;
    if (lib->read_only()) {
        library_tell(form, lib->why_read_only());
        return 2;
    }
    std::string error;
    if (!resolve_patch(lib.get(), a.files[0], true, patch, error)) {
        library_tell(form, error);
        return 2;
    }
    return -1;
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
    if (!ok) {
        library_tell(form, error);
        return 1;
    }
    std::printf("%s\n", done.c_str());
    return 0;
}

// The patch before the change, for its name and marks.
bool before_change(const CommandForm& form, PatchLibrary& lib, PatchId id, LibraryPatch& p) {
    std::string error;
    if (lib.get(id, p, error)) return true;
    library_tell(form, error);
    return false;
}

} // namespace

int name_command(const CommandArgs& a) {
    const std::string& name = a.files[1];
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(NAME, a, lib, patch); status >= 0) return status;
    LibraryPatch was;
    if (!before_change(NAME, *lib, *patch.id, was)) return 1;
    std::string error;
    const bool ok = lib->set_name(*patch.id, name, error);
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(NAME, error);
    return changed(NAME, ok, error,
                   was.name == name ? patch_called(*patch.id, name) + ": the name it had already"
                                    : patch_called(*patch.id, name) + ": named so (it was \"" +
                                          shown(was.name) + "\")");
}

int tag_command(const CommandArgs& a) {
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(TAG, a, lib, patch); status >= 0) return status;
    LibraryPatch was;
    if (!before_change(TAG, *lib, *patch.id, was)) return 1;
    const std::vector<std::string> tags(a.files.begin() + 1, a.files.end());
    const bool removing = a.has("--remove");
    std::vector<std::string> done;
    std::string error;
    const bool ok = removing ? lib->remove_tags(*patch.id, tags, &done, error)
                             : lib->add_tags(*patch.id, tags, &done, error);
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(TAG, error);
    const std::vector<std::string> rest = unchanged(tags, done);
    std::string line = patch_called(*patch.id, was.name) + ": ";
    if (!done.empty()) line += (removing ? "untagged " : "tagged ") + listed(done);
    if (!rest.empty())
        line += (done.empty() ? "" : "; ") +
                std::string(removing ? "it had no tag " : "it had already ") + listed(rest);
    return changed(TAG, ok, error, line);
}

int note_command(const CommandArgs& a) {
    const std::string& note = a.files[1];
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(NOTE, a, lib, patch); status >= 0) return status;
    LibraryPatch was;
    if (!before_change(NOTE, *lib, *patch.id, was)) return 1;
    std::string error;
    const bool ok = lib->set_note(*patch.id, note, error);
    if (!ok && error.rfind("a note is", 0) == 0) return library_usage_error(NOTE, error);
    const char* what = note == was.note ? "the note it had already"
                       : note.empty()   ? "note taken away"
                                        : "note set";
    return changed(NOTE, ok, error, patch_called(*patch.id, was.name) + ": " + what);
}

int favourite_command(const CommandArgs& a) {
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(FAVOURITE, a, lib, patch); status >= 0) return status;
    LibraryPatch was;
    if (!before_change(FAVOURITE, *lib, *patch.id, was)) return 1;
    const bool mark = !a.has("--remove");
    std::string error;
    const bool ok = lib->set_favourite(*patch.id, mark, error);
    const char* what = mark == was.favourite
                           ? (mark ? "a favourite already" : "not a favourite, as before")
                           : (mark ? "marked a favourite" : "no longer a favourite");
    return changed(FAVOURITE, ok, error, patch_called(*patch.id, was.name) + ": " + what);
}

} // namespace tw
