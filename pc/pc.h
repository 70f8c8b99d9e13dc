// The PC that the editor runs on: every operation the editor code may call,
// under its PC name. Editor code (core, mainloop, edit, midi, display, library,
// panel) includes this header and nothing else of the PC; the build
// checks it (tools/check_layers.cmake).
#pragma once

#include "pc/audition.h"
#include "pc/clock.h"
#include "pc/dos_files.h"
#include "pc/ega.h"
#include "pc/ega_colors.h"
#include "pc/keyboard.h"
#include "pc/patch_library.h"
#include "pc/ports.h"
#include "pc/printer.h"
#include "pc/process.h"
#include "pc/safe_write.h"
#include "pc/speaker.h"

#include <cstdio>
#include <cstring>
