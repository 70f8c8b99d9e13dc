// The editor's printed parameter listing (F7) of one patch, as text: the
// same 27 lines, made by the same code, with `name` as the instrument name.
#pragma once

#include "bank/patch.h"
#include "panel/panel.h"
#include "pc/host.h"

#include <array>
#include <string>
#include <vector>

namespace tw {

// The emulated PC is switched on for it on `host`, with a printer that keeps
// the text. A name longer than the editor's eight characters is printed whole.
std::string patch_listing(Host& host, const PatchBody& body, const std::string& name);

// The listing's rows below its name line, as data: no PC is switched on.
std::array<ListingRow, LISTING_ROWS> patch_rows(const PatchBody& body);

// The listing's 27 lines without their line ends (the last ends in a form
// feed or a line feed, as the PWM setting has it).
std::vector<std::string> listing_lines(const std::string& listing);

} // namespace tw
