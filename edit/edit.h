// Editing the patch from the PC's keyboard: choosing a parameter row,
// changing its value, comparing with the patch as it came in, undo and redo.
// Every change is taken into the record as a parameter change from the
// synthesizer would be, and sent to the synthesizer as one.
#pragma once

namespace tw {

// Runs the editing key with this scan code; false when the scan code is not
// one of them (the caller then runs its own commands).
bool editkey(int scan);

// A whole patch was taken into the record (received, loaded or random): it is
// what comparing goes back to, and the edits and their history start over.
void editnewpatch();

void edit_reset(); // start-of-run state (tests)

} // namespace tw
