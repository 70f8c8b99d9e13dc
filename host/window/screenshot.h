// The picture PrtSc saves: the visible page as a PNG in the current directory.
#pragma once

#include <ctime>
#include <string>

namespace tw {

struct Ega;

// Creates an empty file named tonewright-YYYYMMDD-HHMMSS.png (local time of
// `when`) in `dir`, or with -2, -3 ... before ".png" when that name is taken,
// and returns its path; the name is claimed exclusively, so an earlier
// picture is never overwritten. Empty and a reason in `error` on failure.
std::string claim_screenshot_path(const std::string& dir, std::time_t when, std::string& error);

// Saves the visible page under a claimed name; the line to tell the user.
std::string save_screenshot(const Ega& ega, const std::string& dir, std::time_t when);

} // namespace tw
