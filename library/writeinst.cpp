// F10: the patch on the screen saved as a patch file NAME.jno, the Juno-106
// patch-dump message of exactly 24 bytes. The channel and patch-number bytes
// are always 0 in a file, so a file does not depend on the send channel.
// Each patch saved is kept in the patch library, named as it was saved, with
// what it was made from when it was made on the screen.
#include "library/library.h"

#include "core/helpers.h"
#include "core/state.h"
#include "edit/breed_keys.h"
#include "library/open_patch.h"
#include "midi/messages.h"
#include "pc/pc.h"

#include <cstdint>
#include <string>

namespace tw {

namespace {

constexpr int CANCELLED = 2;
constexpr std::size_t PATCH_FILE_SIZE = DUMP_LENGTH;

// The patch dump as a file holds it: sysex start, Roland, patch dump,
// channel 0, patch number 0, the sixteen sliders, SW1, SW2, sysex end.
void patch_file_bytes(std::uint8_t out[PATCH_FILE_SIZE]) {
    frame_message(out, PATCH_DUMP, 0x00, 0x00, DUMP_END);
    for (int t = 0; t < SLIDER_COUNT; t++)
        out[DUMP_SLIDERS + t] = data[REC_SLIDERS + t];
    out[DUMP_SW1] = data[REC_SW1];
    out[DUMP_SW2] = data[REC_SW2];
}

// The overwrite question: true for yes. Every key but Y or N beeps again.
bool overwrite_confirmed() {
    char ch; // the answer key
    bar(230, 235, 525, 248);
    outtextxy(250, 240, "Write Over Existing File? (Y/N)");
    do {
        beep();
        ch = static_cast<char>(toupper(getch()));
    } while (ch != 'Y' && ch != 'N');
    bar(230, 235, 525, 248);
    return ch == 'Y';
}

} // namespace

int writeinst() {
    char filename[13];  // NAME.jno
    std::FILE* fptr2;   // the existing file, if there is one
    std::string target; // the file written: filename, or the existing one it names
    std::uint8_t bytes[PATCH_FILE_SIZE];

    if (newname() == CANCELLED) return 0;
    std::strncpy(filename, patchname, 8);
    filename[8] = 0;
    std::strcat(filename, ".jno");

    // A file whose name differs only in case is this patch's file, as on a
    // PC, where names have no case: it is asked about and replaced under its
    // own name, not joined by a second file beside it.
    fptr2 = open_patch(filename, &target);
    if (fptr2) {
        std::fclose(fptr2);
        if (!overwrite_confirmed()) return 0;
    } else {
        target = filename;
    }

    patch_file_bytes(bytes);
    if (!safe_write(target.c_str(), bytes, PATCH_FILE_SIZE)) {
        report_file_error("Error Writing File - Hit Any Key");
        return 0;
    }
    // A patch made on the screen (a variation, a morph's step) is kept with
    // what it was made from.
    library_add_made(bytes + DUMP_SLIDERS, target.c_str(), 0, patchname, shown_making());
    return 1;
}

} // namespace tw
