// The editor's printed parameter listing (F7) of one patch, as text: the
// same 27 lines, made by the same code, with `name` as the instrument name.
#pragma once

#include "bank/patch.h"
#include "panel/panel.h"
#include "platform/host.h"

#include <array>
#include <string>

namespace tw {

// The emulated PC is switched on for it on `host`, with a printer that keeps the text.
std::string patch_listing(Host& host, const PatchBody& body, const std::string& name);

// The listing's rows below its name line, as data: no PC is switched on.
std::array<ListingRow, LISTING_ROWS> patch_rows(const PatchBody& body);

} // namespace tw
