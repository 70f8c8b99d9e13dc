// F9: a patch file loaded into the receive buffer mdata as if the synthesizer
// had just sent the patch dump it holds; the main loop takes it from there.
// The file is opened for reading only, so a read-only patch file loads too.
// Each patch loaded is kept in the patch library, with the file it came from.
#include "library/library.h"

#include "core/helpers.h"
#include "core/state.h"
#include "library/name_prompt.h"
#include "library/open_patch.h"
#include "midi/message_check.h"
#include "midi/messages.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int HEAD_SIZE = int(sizeof mdata); // the bytes of a file in which its patch is looked for

void report_open_error() {
    report_file_error("Error Opening File - Hit Any Key");
}

// The patch in the first n bytes of a file: its first System Exclusive
// message, when that is a whole patch dump or patch send (a .jno, a .syx of
// one patch, a bank's first patch). Bytes before it (a header) are passed
// over. nullptr for anything else: an empty or short file, a text, a
// message cut short or with a status byte inside, another kind of message.
const std::uint8_t* first_patch(const std::uint8_t* head, int n) {
    int at = 0; // position of the first 0xF0
    while (at < n && head[at] != SYSEX_START)
        at++;
    if (n - at < DUMP_LENGTH || !whole_message(head + at, DUMP_LENGTH)) return nullptr;
    return head + at;
}

} // namespace

int getinst() {
    char fname[13];                // the typed name, then NAME.jno
    char before[sizeof patchname]; // the name of the patch on the screen
    std::uint8_t head[HEAD_SIZE];  // the file's first bytes
    int dn = 0;                    // bytes read so far: the next position in head
    std::FILE* fptr;               // the open patch file
    const std::uint8_t* patch;     // the whole patch message in head
    std::string opened;            // the file that opened: fname, or one differing in case

    std::strcpy(before, patchname);
    if (!name_prompt(load_prompt, fname, sizeof fname)) return 0;
    std::strcat(fname, ".jno");

    fptr = open_patch(fname, &opened);
    if (!fptr) {
        report_open_error();
        return 0;
    }
    while (dn < HEAD_SIZE && std::fread(&head[dn], 1, 1, fptr) == 1)
        dn++;
    std::fclose(fptr);

    // A file that holds no whole patch is refused as one that does not open:
    // the record, the name and the screen stay as they were, nothing is sent.
    patch = first_patch(head, dn);
    if (!patch) {
        std::strcpy(patchname, before);
        report_open_error();
        return 0;
    }
    std::memcpy(mdata, patch, DUMP_LENGTH);
    library_add(patch + DUMP_SLIDERS, opened.c_str(), long(patch - head), patchname);
    return 1;
}

} // namespace tw
