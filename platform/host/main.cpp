// Entry point: the host options, then the editor.
#include "core/mainloop.h"

int main() { return tw::editor_main(); }
