/*
 * Gives the library commands one way to report trouble and to open their library. Text from
 * outside passes through shown() before it is printed, and a library that cannot be used becomes a
 * line and a null pointer.
 */
#include "commands/library_args.h"

#include "patchlib/patch_text.h"

#include <cstdio>

namespace tw {

void library_tell(const CommandForm& form, const std::string& line) {
    std::fprintf(stderr, "tonewright %s: %s\n", form.name, shown(line).c_str());
}

int library_usage_error(const CommandForm& form, const std::string& what) {
    std::fprintf(stderr, "%s\n", command_error(form, shown(what)).c_str());
    return 2;
}

std::unique_ptr<PatchLibrary> open_command_library(const CommandForm& form, const CommandArgs& args,
                                                   PatchLibrary::Access access) {
    std::string error;
    auto lib = PatchLibrary::open(args.library, access, error);
    if (!lib) {
        library_tell(form, error);
        return nullptr;
    }
    if (!lib->notice().empty()) library_tell(form, lib->notice());
    // Opening can succeed read-only although writing was asked for; refusing here spares each
    // changing command the check.
    if (access == PatchLibrary::Access::read_write && lib->read_only()) {
        library_tell(form, lib->why_read_only());
        return nullptr;
    }
    return lib;
}

} // namespace tw
