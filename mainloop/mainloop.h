// The editor's start-up, main loop and exit sequence.
#pragma once

namespace tw {

// Runs the editor until F1 (or an end asked for by the host); returns the exit status.
int editor_main();

// One key command of the loop (reads the key): false when it was F1.
bool command_key();

// After the loop's wait: a dump or change marked in mdata that is not the
// whole message of the read that ended the wait is dropped.
void drop_broken_message();

// The loop's handling of a patch dump or parameter change waiting in mdata.
void take_message();

// The patch dump in mdata into data: patch number, sliders, both switch bytes.
void loaddump();

// The exit sequence: reset the interface, back to text mode.
void editor_exit();

} // namespace tw
