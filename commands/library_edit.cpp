// tonewright name, tag, favourite, note: a patch of the library named,
// tagged, marked, noted.
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/library_text.h"
#include "commands/patch_ref.h"

#include <cstdio>

namespace tw {

namespace {

#define PATCH_HELP                                                                                     \
    "PATCH is a library id (as find prints it), a patch file (.jno) or FILE:A11 for\n"                \
    "a slot of a bank file; a file's patch not in the library yet is imported first.\n"

const LibraryForm NAME = {"name",
                          "Usage: tonewright name PATCH NAME [--library FILE]\n"
                          "\n"
                          "Gives the patch a name: any text of up to 64 characters.\n" PATCH_HELP "\n",
                          "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"
                          "that is not there or a library that cannot be opened or is read-only.",
                          {},
                          {},
                          2,
                          2};

const LibraryForm TAG = {"tag",
                         "Usage: tonewright tag PATCH TAG... [--remove] [--library FILE]\n"
                         "\n"
                         "Gives the patch the tags (each up to 64 characters), or takes them away.\n" PATCH_HELP
                         "\n"
                         "  --remove           take the tags away\n",
                         "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"
                         "that is not there or a library that cannot be opened or is read-only.",
                         {},
                         {"--remove"},
                         2,
                         SIZE_MAX};

const LibraryForm FAVOURITE = {"favourite",
                               "Usage: tonewright favourite PATCH [--remove] [--library FILE]\n"
                               "\n"
                               "Marks the patch as a favourite (find --favourites), or takes the mark away.\n" PATCH_HELP
                               "\n"
                               "  --remove           take the mark away\n",
                               "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"
                               "that is not there or a library that cannot be opened or is read-only.",
                               {},
                               {"--remove"},
                               1,
                               1};

const LibraryForm NOTE = {"note",
                          "Usage: tonewright note PATCH TEXT [--library FILE]\n"
                          "\n"
                          "Gives the patch a note: any text, which find searches with the name and the\n"
                          "tags. An empty TEXT (\"\") takes the note away.\n" PATCH_HELP "\n",
                          "0 done, 1 the library could not be written, 2 bad arguments, a patch\n"
                          "that is not there or a library that cannot be opened or is read-only.",
                          {},
                          {},
                          2,
                          2};

// Opens the library for a change and finds the patch; the exit status on failure, else -1.
int patch_for_change(const LibraryForm& form, const LibraryArgs& a, std::unique_ptr<PatchLibrary>& lib,
                     PatchRef& patch) {
    lib = open_command_library(form, a, PatchLibrary::Access::read_write);
    if (!lib) return 2;
    if (lib->read_only()) {
        library_tell(form, lib->why_read_only());
        return 2;
    }
    std::string error;
    if (!resolve_patch(lib.get(), a.words[0], true, patch, error)) {
        library_tell(form, error);
        return 2;
    }
    return -1;
}

// The patch as it now is, one line; 0, or 1 when the change failed.
int changed(const LibraryForm& form, PatchLibrary& lib, PatchId id, bool ok, const std::string& error) {
    if (!ok) {
        library_tell(form, error);
        return 1;
    }
    LibraryPatch p;
    std::string e;
    if (lib.get(id, p, e)) std::printf("%s\n", patch_line(p).c_str());
    return 0;
}

} // namespace

int name_command(const std::vector<std::string>& args) {
    LibraryArgs a;
    if (int status = begin_library_command(NAME, args, a); status >= 0) return status;
    const std::string& name = a.words[1];
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(NAME, a, lib, patch); status >= 0) return status;
    std::string error;
    const bool ok = lib->set_name(*patch.id, name, error);
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(NAME, error);
    return changed(NAME, *lib, *patch.id, ok, error);
}

int tag_command(const std::vector<std::string>& args) {
    LibraryArgs a;
    if (int status = begin_library_command(TAG, args, a); status >= 0) return status;
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(TAG, a, lib, patch); status >= 0) return status;
    const std::vector<std::string> tags(a.words.begin() + 1, a.words.end());
    std::string error;
    const bool ok = a.has("--remove") ? lib->remove_tags(*patch.id, tags, error)
                                      : lib->add_tags(*patch.id, tags, error);
    if (!ok && error.rfind("\"", 0) == 0) return library_usage_error(TAG, error);
    return changed(TAG, *lib, *patch.id, ok, error);
}

int note_command(const std::vector<std::string>& args) {
    LibraryArgs a;
    if (int status = begin_library_command(NOTE, args, a); status >= 0) return status;
    const std::string& note = a.words[1];
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(NOTE, a, lib, patch); status >= 0) return status;
    std::string error;
    if (!lib->set_note(*patch.id, note, error)) {
        if (error.rfind("a note is", 0) == 0) return library_usage_error(NOTE, error);
        library_tell(NOTE, error);
        return 1;
    }
    LibraryPatch p;
    std::string which = "patch " + std::to_string(*patch.id);
    if (lib->get(*patch.id, p, error)) which += " \"" + p.name + "\"";
    std::printf("%s: note %s\n", which.c_str(), note.empty() ? "taken away" : "set");
    return 0;
}

int favourite_command(const std::vector<std::string>& args) {
    LibraryArgs a;
    if (int status = begin_library_command(FAVOURITE, args, a); status >= 0) return status;
    std::unique_ptr<PatchLibrary> lib;
    PatchRef patch;
    if (int status = patch_for_change(FAVOURITE, a, lib, patch); status >= 0) return status;
    std::string error;
    const bool ok = lib->set_favourite(*patch.id, !a.has("--remove"), error);
    return changed(FAVOURITE, *lib, *patch.id, ok, error);
}

} // namespace tw
