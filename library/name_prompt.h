// The name entry on the message line of the patch screen, shared by the save
// prompt (newname) and the load prompt (in getinst). The two differ only in
// the data below.
#pragma once

#include <cstddef>

namespace tw {

struct NamePrompt {
    bool (*accepts)(int ch); // key codes that may be typed into the name
    bool beep_refused;       // a key that is not accepted beeps
    int esc_left;            // left edge of the bar that ESC erases the message line with
};

extern const NamePrompt save_prompt; // digits, @ and letters; beeps at every refused key
extern const NamePrompt load_prompt; // every code from ! to z; refuses silently

constexpr int NAME_MAX_CHARS = 8; // a patch name has one to eight characters

// Draws the prompt and reads keys until Enter with a name or ESC. On Enter
// (result 1) `buffer` holds the name, terminated, and patchname a copy of it;
// the prompt stays on screen. On ESC (result 0) the message line is erased
// from esc_left on and patchname is untouched. `size` is at least 10.
int name_prompt(const NamePrompt& prompt, char* buffer, std::size_t size);

} // namespace tw
