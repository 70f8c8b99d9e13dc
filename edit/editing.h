// What the editing keys share: the patch to compare with, the edited one
// while comparing, and the history of edits.
#pragma once

#include "core/state.h"
#include "edit/history.h"

#include <cstdint>

namespace tw {

struct Editing {
    std::uint8_t base[REC_SIZE] = {};   // the record as the last whole patch left it
    std::uint8_t edited[REC_SIZE] = {}; // the edited record, while the base is sounding
    bool comparing = false;             // the base is shown and sounding
    History history;
};

extern Editing editing;

// For the keys that change several parameters at once (edit/breed_keys.cpp):
// one parameter changed as an editing key does it, taken in, sent and kept in
// the history; `joined` with the edit before, so that F12 undoes both.
void keepedit(int pp, std::uint8_t value, bool joined);
void back_to_edited(); // a key that changes the patch ends comparing first
void tell_sounding();  // EDITED or nothing beside the name, by the history

void compareon();  // show and send the base patch
void compareoff(); // show and send the edited patch again, its edits in the live-change column

} // namespace tw
