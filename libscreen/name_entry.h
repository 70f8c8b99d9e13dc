// The prompts of the library screen, on its message line: a text edited
// (a name, tags, a note, a bank, a slot) and a question answered Y or N.
#pragma once

#include <string>
#include <vector>

namespace tw {

// A key that types a character: printable ASCII and the PC's upper half.
bool is_text(int ch);

// Edits `text` after `caption` (light red, as the patch screen's "ENTER
// NAME:") until Enter (true; an empty text only when `empty_ok`) or ESC
// (false). At most `most` characters of the PC's set are typed; a longer
// text already there is kept whole, and the field shows its end. Up and Down
// step through `choices` (when given), putting the one reached in the field.
// The message line is left with the prompt on it.
bool edit_text(const char* caption, std::string& text, int most, bool empty_ok,
               const std::vector<std::string>* choices = nullptr);

// Edits `name` (shown as it is, up to LIB_NAME_MAX characters of the PC's
// set) until Enter with at least one character (true) or ESC (false).
bool enter_library_name(std::string& name);

// `question` (ending in "(Y/N)") on the message line; true for Y, false for N
// or ESC. Other keys are passed over. The message line is cleared after.
bool ask_yes(const std::string& question);

} // namespace tw
