// Opening the printer destination that --printer names.
#pragma once

#include "pc/printer.h"

#include <memory>
#include <string>

namespace tw {

// dest: "auto", "cups:QUEUE", "file:PATH", "device:PATH" or "none". A bad
// form gives nullptr and one line in `error`; a destination that exists in
// form but cannot be reached opens, and reads as not ready.
std::unique_ptr<PrinterDestination> open_printer(const std::string& dest, std::string& error);

} // namespace tw
