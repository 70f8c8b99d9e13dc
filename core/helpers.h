// Small keyboard and speaker helpers shared by the commands.
#pragma once

namespace tw {

void beep();   // 100 Hz for 10 ms on the speaker
void clrkey(); // discard every waiting key

} // namespace tw
