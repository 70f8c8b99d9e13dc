// Name prompts, saving, loading and listing patch files.
#pragma once

namespace tw {

int newname();   // save prompt: 1 a name was entered, 2 ESC
int writeinst(); // F10: 1 written, 0 not
int getinst();   // F9: 1 loaded into mdata, 0 not
int listfiles(); // F2: the *.jno files on page 1

} // namespace tw
