// The PC that the editor runs on: every operation the editor code may call,
// under its PC name. Editor code (core, mainloop, edit, midi, display, library,
// panel) includes this header and nothing else of the platform; the build
// checks it (tools/check_layers.cmake).
#pragma once

#include "platform/audition.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/ega.h"
#include "platform/ega_colors.h"
#include "platform/keyboard.h"
#include "platform/patch_library.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/safe_write.h"
#include "platform/speaker.h"

#include <cstdio>
#include <cstring>
