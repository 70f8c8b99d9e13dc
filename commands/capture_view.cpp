/*
 * Shows the capture's progress: on a terminal each call to show() clears the screen and redraws
 * both grids, elsewhere it adds one line for the event.
 */
#include "commands/capture_view.h"

namespace tw {

namespace {

constexpr const char* HOME_AND_CLEAR = "\033[H\033[J"; // ANSI: cursor to the top, clear below
constexpr char TAKEN = '#', LAST = '@', EMPTY = '.';

} // namespace

std::string count_text(const Bank& bank) {
    return std::to_string(bank.count()) + " of " + std::to_string(BANK_SLOTS);
}

std::string CaptureView::grids(const Bank& bank, int last) const {
    std::string s = "tonewright capture: " + path_ +
                    "   press the patch buttons in turn; Ctrl+C ends\n\n"
                    "  Bank A  1 2 3 4 5 6 7 8      Bank B  1 2 3 4 5 6 7 8\n";
    for (int group = 0; group < 8; ++group) {
        for (int bank_half = 0; bank_half < 2; ++bank_half) {
            s += bank_half ? "           " : "      ";
            s += char('1' + group);
            s += " ";
            for (int number = 0; number < 8; ++number) {
                // Both halves share a text line, so slots are not visited in order. Bank B, row 2,
                // column 3 is 1 * 64 + 1 * 8 + 2 = 74.
                int slot = bank_half * 64 + group * 8 + number;
                s += ' ';
                // The last slot's mark wins over the captured one; a last of -1 matches no slot.
                s += slot == last ? LAST : bank.slot[slot] ? TAKEN : EMPTY;
            }
        }
        s += '\n';
    }
    return s;
}

void CaptureView::show(const Bank& bank, int last, const std::string& event) {
    if (!terminal_) {
        if (!event.empty())
            std::fprintf(out_, "%s (%s)\n", event.c_str(), count_text(bank).c_str());
    } else {
        std::string screen = HOME_AND_CLEAR + grids(bank, last) + "\n  " +
                             (event.empty() ? std::string("waiting for a patch dump") : event) +
                             "    " + count_text(bank) + "\n";
        std::fputs(screen.c_str(), out_);
    }
    // Output to a file or pipe is normally buffered, and the line would otherwise appear long
    // after its dump.
    std::fflush(out_);
}

} // namespace tw
