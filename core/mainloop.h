// The editor's start-up, main loop and exit sequence.
#pragma once

namespace tw {

// Runs the editor until F1 (or an end asked for by the host); returns the exit status.
int editor_main();

// The exit sequence: reset the interface, back to text mode.
void editor_exit();

} // namespace tw
