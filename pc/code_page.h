// The PC's character set (code page 437) against Unicode.
#pragma once

namespace tw {

// The character the PC shows for `code` (0 for code 0, which ends a string).
char32_t cp437_unicode(unsigned char code);
// The PC's code for the character, or -1 when its set has none (code 0 is never given).
int cp437_code(char32_t u);

} // namespace tw
