#include "commands/library_args.h"

#include "host/preferences.h"
#include "patchlib/patch_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

bool listed(const std::vector<const char*>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

} // namespace

std::vector<std::string> LibraryArgs::all(const std::string& option) const {
    std::vector<std::string> out;
    for (const auto& [name, value] : values)
        if (name == option) out.push_back(value);
    return out;
}

bool LibraryArgs::has(const std::string& option) const {
    return std::find(flags.begin(), flags.end(), option) != flags.end() || !all(option).empty();
}

std::string LibraryArgs::last(const std::string& option) const {
    std::vector<std::string> v = all(option);
    return v.empty() ? std::string() : v.back();
}

// What the library says may hold names and paths: their control characters
// are shown escaped, so that a line stays one line.
void library_tell(const LibraryForm& form, const std::string& line) {
    std::fprintf(stderr, "tonewright %s: %s\n", form.name, shown(line).c_str());
}

int library_usage_error(const LibraryForm& form, const std::string& what) {
    std::fprintf(stderr, "tonewright %s: %s (see tonewright %s --help)\n", form.name, shown(what).c_str(),
                 form.name);
    return 2;
}

int begin_library_command(const LibraryForm& form, const std::vector<std::string>& args,
                          LibraryArgs& out) {
    bool options = true;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && a == "-h") {
            out.help = true;
            continue;
        }
        if (!options || a.rfind("--", 0) != 0) {
            out.words.push_back(a);
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (name == "--help" || listed(form.flags, name)) {
            if (eq != std::string::npos) return library_usage_error(form, "option '" + name + "' takes no value");
            if (name == "--help")
                out.help = true;
            else
                out.flags.push_back(name);
            continue;
        }
        if (name != "--library" && !listed(form.valued, name))
            return library_usage_error(form, "unknown option '" + name + "'");
        std::string v;
        bool given = false;
        if (eq != std::string::npos) {
            v = a.substr(eq + 1), given = true;
        } else if (k + 1 < args.size()) {
            v = args[++k], given = true;
        }
        if (!given || v.empty()) return library_usage_error(form, "option '" + name + "' needs a value");
        if (name == "--library")
            out.library = v;
        else
            out.values.emplace_back(name, v);
    }
    if (out.help) {
        std::fputs(form.usage, stdout);
        std::printf("  --library FILE     the patch library (default: $TONEWRIGHT_LIBRARY, else\n"
                    "                     $XDG_DATA_HOME/tonewright/library.sqlite)\n"
                    "  -h, --help         show this text and exit\n\nExit status: %s\n",
                    form.status);
        return 0;
    }
    if (out.words.size() < form.least) return library_usage_error(form, "missing argument");
    if (out.words.size() > form.most)
        return library_usage_error(form, "unexpected argument '" + out.words[form.most] + "'");
    // The preferred library, where neither --library nor TONEWRIGHT_LIBRARY names one.
    Preferences prefs;
    std::string error;
    if (!read_preferences(prefs, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const char* env_library = std::getenv("TONEWRIGHT_LIBRARY");
    if (out.library.empty() && !prefs.library.empty() && !(env_library && *env_library)) out.library = prefs.library;
    return -1;
}

std::string library_path(const std::string& given) {
    return given.empty() ? PatchLibrary::default_path() : given;
}

std::unique_ptr<PatchLibrary> open_command_library(const LibraryForm& form, const LibraryArgs& args,
                                                   PatchLibrary::Access access) {
    std::string error;
    auto lib = PatchLibrary::open(library_path(args.library), access, error);
    if (!lib)
        library_tell(form, error);
    else if (!lib->notice().empty())
        library_tell(form, lib->notice());
    return lib;
}

} // namespace tw
