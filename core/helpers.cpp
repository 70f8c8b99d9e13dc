/*
 * Beeps synchronously and drains pending keys.
 */
#include "core/helpers.h"

#include "pc/pc.h"

namespace tw {

void beep() {
    sound(100);
    delay(10);
    nosound();
}

void clrkey() {
    // On an empty buffer getch would block.
    while (kbhit())
        getch();
}

} // namespace tw
