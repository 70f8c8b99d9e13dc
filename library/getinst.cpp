// F9: a patch file loaded into the receive buffer mdata as if the synthesizer
// had just sent the patch dump it holds; the main loop takes it from there.
// The file is opened for reading only, so a read-only patch file loads too.
#include "library/library.h"

#include "core/helpers.h"
#include "core/state.h"
#include "library/name_prompt.h"
#include "library/open_patch.h"
#include "platform/pc.h"

namespace tw {

namespace {

void report_open_error() {
    bar(230, 235, 525, 248);
    outtextxy(250, 240, "Error Opening File - Hit Any Key");
    beep();
    // The key is not taken: it stays waiting and becomes the main loop's next command.
    while (!kbhit())
        continue;
    bar(230, 235, 525, 248);
}

} // namespace

int getinst() {
    char fname[13];  // the typed name, then NAME.jno
    int dn = 0;      // bytes read so far: the next position in mdata
    std::FILE* fptr; // the open patch file

    if (!name_prompt(load_prompt, fname, sizeof fname)) return 0;
    std::strcat(fname, ".jno");

    fptr = open_patch(fname);
    if (!fptr) {
        report_open_error();
        return 0;
    }
    // A longer file (a bank of dumps) gives what fits: its first patch.
    while (dn < int(sizeof mdata) && std::fread(&mdata[dn], 1, 1, fptr) == 1)
        dn++;
    std::fclose(fptr);
    return 1;
}

} // namespace tw
