/*
 * Defines the globals that the editor's parts share, and puts them back to their start-of-run
 * values.
 */
#include "core/state.h"

#include <cstring>

namespace tw {

std::uint8_t data[REC_SIZE];
std::uint8_t mdata[1000];
char patchname[9];
const char ptch[] = "NO NAME";
int fr;
int sp;
int rm = 1;
std::int8_t channel = 1;
int c;
int r;
std::int16_t j;
std::int16_t i;
char string[4];

// rm and channel return to 1, not 0; keep these values equal to the initializers above.
void state_reset() {
    std::memset(data, 0, sizeof data);
    std::memset(mdata, 0, sizeof mdata);
    std::memset(patchname, 0, sizeof patchname);
    std::memset(string, 0, sizeof string);
    fr = 0;
    sp = 0;
    rm = 1;
    channel = 1;
    c = 0;
    r = 0;
    j = 0;
    i = 0;
}

} // namespace tw
