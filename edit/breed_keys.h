// Making new sounds on the patch screen: Shift+F8 a variation of the shown
// patch (Ctrl+F8 how large), Shift+F9 / Shift+F10 a sixteenth of the way back
// / on toward the second patch (one taken on the library screen, else the
// patch as it came in). Each is an edit: sent at once as the parameter
// changes it makes, undone by F12 as one. What the shown patch was made from
// goes into the library with it when F10 keeps it.
#pragma once

#include "edit/breed.h"
#include "pc/pc.h"

#include <string>

namespace tw {

constexpr int MORPH_STEPS = 16; // a step of Shift+F9 / Shift+F10 is a sixteenth of the way

void varykey();                                 // Shift+F8
void varyamountkey();                           // Ctrl+F8: small, medium, large, small ...
void morphkey(int way);                         // Shift+F10 (+1) and Shift+F9 (-1)
void set_vary_amount(const VaryAmount& amount); // --vary-amount (before the editor runs)

// The patch the morph keys walk toward (the library screen's Shift+F9).
void set_morph_target(const std::uint8_t body[LIB_BODY_SIZE], const std::string& name);

// What the shown patch was made from, for the library (none when it came in
// whole, is shown while comparing, or was edited back to where it began).
LibraryMaking shown_making();

void breednewpatch(); // a whole patch came in: the walks begin again from it
void breed_reset();   // start-of-run state (tests)

} // namespace tw
