// What capture shows: on a terminal the two banks as 8 x 8 grids with the
// captured slots marked, the last slot taken and the count; otherwise one
// plain line for each slot taken.
#pragma once

#include "bank/bank.h"

#include <cstdio>
#include <string>

namespace tw {

class CaptureView {
  public:
    CaptureView(std::FILE* out, bool terminal, std::string path)
        : out_(out), terminal_(terminal), path_(std::move(path)) {}
    // The bank as it stands, `last` the slot just taken (-1: none) and what
    // happened, as "A11 captured".
    void show(const Bank& bank, int last, const std::string& event);

  private:
    std::string grids(const Bank& bank, int last) const;
    std::FILE* out_;
    bool terminal_;
    std::string path_;
};

// "37 of 128"
std::string count_text(const Bank& bank);

} // namespace tw
