// tonewright render PATCH OUT.wav: a sound file of a patch, played by the
// simulated Juno-106's voice; render BANK DIR/: one file a slot.
#include "voice/render.h"
#include "commands/command_files.h"
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/patch_ref.h"
#include "commands/sound_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tw {

namespace {

// stat follows links, so a link to a folder counts as one. A failed stat, as for a path that is
// not there yet, gives false, which is why a new folder has to be asked for with a trailing slash.
bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A patch's name as part of a file name: no folder separators, no control
// characters, no leading dot.
std::string file_part(const std::string& name) {
    std::string s;
    // Bytes are taken unsigned so that those of a multi-byte UTF-8 character, 0x80 and up, compare
    // above 0x20 and stay as they are.
    for (unsigned char ch : name)
        s += (ch == '/' || ch < 0x20 || ch == 0x7F) ? '_' : char(ch);
    // Dots are stripped after the separators are replaced: "../x" is ".._x" by now and ends as
    // "_x". A name of dots alone ends empty, and its file is then named by the slot only.
    while (!s.empty() && s.front() == '.')
        s.erase(s.begin());
    return s.substr(0, 100);
}

// The library's names of a bank's patches, for lib:NAME; none for a file.
std::array<std::string, BANK_SLOTS> slot_names(const CommandArgs& a, const std::string& ref) {
    std::array<std::string, BANK_SLOTS> names{};
    PatchId id = 0;
    // lib:ID is a single patch, not a bank to look up by name, so it gets no names either.
    if (ref.rfind("lib:", 0) != 0 || is_library_id(ref, id)) return names;
    std::string error;
    auto lib = PatchLibrary::open(a.library, PatchLibrary::Access::read_only, error);
    LibraryBank info;
    BankPatches patches;
    // A library that fails to open or to give the bank costs only the names: the reason in error
    // is dropped and the files are named by slot alone.
    if (!lib || !lib->bank_patches(ref.substr(4), info, patches, error)) return names;
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (patches[std::size_t(s)])
            names[std::size_t(s)] = file_part(patches[std::size_t(s)]->name);
    return names;
}

// The one rate goes to both the voice and the sound file; were they to differ, the file would play
// at the wrong pitch and speed. A failed write is told here, so callers need not repeat the
// reason.
bool render_one(const CommandArgs& a, const PatchBody& body, const std::string& out) {
    const std::vector<float> samples =
        voice::render_phrase(body.data(), a.phrase, a.seconds, a.rate);
    std::string error;
    if (!write_sound_file(out, samples, a.rate, error)) {
        command_tell(RENDER, error);
        return false;
    }
    return true;
}

} // namespace

const CommandForm RENDER = {
    .name = "render",
    .operands = "PATCH OUT.wav",
    .summary = "a sound file of a patch, played by the simulated voice",
    .usage = "Usage: tonewright render PATCH OUT.wav [--patch A11] [--notes NOTES]\n"
             "                         [--seconds S] [--rate HZ] [--library FILE]\n"
             "       tonewright render BANK DIR/ [--notes NOTES] [--seconds S] [--rate HZ]\n"
             "\n"
             "Plays the notes on the patch with the simulated Juno-106's own voice (no\n"
             "synthesizer is needed) and writes what it sounds like: a stereo sound file,\n"
             "WAV or FLAC by OUT's extension (.wav, .flac), 24 bits. PATCH is taken as send\n"
             "takes it: a patch file (.jno), a bank (.syx) with --patch naming the slot,\n"
             "lib:ID (a patch of the patch library) or lib:NAME (a bank of the library).\n"
             "With a folder (an existing one, or a name ending in /) instead of OUT, every\n"
             "slot of the bank is written there as a WAV file named by its slot and, for a\n"
             "library bank, the patch's name (\"A11 Brass.wav\"). A file there is replaced.\n"
             "The same arguments give the same samples, bit for bit.\n"
             "\n"
             "  --patch A11        the slot of a bank to render (A11 to B88)\n",
    .status = "0 written, 1 a write failed, 2 bad arguments or file.",
    .options = "--patch --library --notes --seconds --rate",
    .run = render_command,
};

int render_command(const CommandArgs& a) {
    const std::string &ref = a.files[0], &out = a.files[1];
    const bool to_folder = (!out.empty() && out.back() == '/') || is_directory(out);
    // Checked before the bank is loaded, so that a wrong extension is refused before any
    // rendering.
    if (!to_folder && !sound_file_name(out)) {
        command_tell(RENDER, out + ": name a .wav or .flac file, or a folder (DIR/)");
        return 2;
    }
    BankRead read;
    if (!load_command_bank(RENDER, a, ref, read)) return 2;
    // One patch into one file: OUT is a file, or --patch picks a slot for the folder. A negative
    // a.patch means that no slot was named.
    if (!to_folder || a.patch >= 0) {
        const int slot = chosen_slot(RENDER, ref, read.bank, a.patch);
        if (slot < 0) return 2;
        std::string file = out;
        // With an existing folder "takes" and slot A11 this gives "takes/A11.wav"; the patch's
        // name is added only when the whole bank is rendered.
        if (to_folder) file = out + (out.back() == '/' ? "" : "/") + slot_name(slot) + ".wav";
        if (to_folder && mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
            command_tell(RENDER, "cannot make " + out + ": " + std::strerror(errno));
            return 1;
        }
        return render_one(a, *read.bank.slot[slot], file) ? 0 : 1;
    }
    // Tested before mkdir, so that an empty bank leaves no new folder behind.
    if (read.bank.count() == 0) {
        command_tell(RENDER, ref + " holds no patches");
        return 2;
    }
    if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        command_tell(RENDER, "cannot make " + out + ": " + std::strerror(errno));
        return 1;
    }
    const std::array<std::string, BANK_SLOTS> names = slot_names(a, ref);
    // out is not empty here: to_folder needs a trailing slash or a successful stat, and stat fails
    // on an empty path.
    const std::string dir = out.back() == '/' ? out : out + "/";
    int written = 0;
    for (int s = 0; s < BANK_SLOTS; ++s) {
        if (!read.bank.slot[s]) continue;
        const std::string& name = names[std::size_t(s)];
        // The slot comes first in the name, so two patches both called Brass get files of their
        // own, "A11 Brass.wav" and "A12 Brass.wav".
        const std::string file = dir + slot_name(s) + (name.empty() ? "" : " " + name) + ".wav";
        // The first failure ends the run. Files written before it stay, and the count tells how
        // many.
        if (!render_one(a, *read.bank.slot[s], file)) {
            command_tell(RENDER, std::to_string(written) + " files written before");
            return 1;
        }
        ++written;
    }
    std::printf("%s: %d sound file%s in %s\n", ref.c_str(), written, written == 1 ? "" : "s",
                out.c_str());
    return 0;
}

} // namespace tw
