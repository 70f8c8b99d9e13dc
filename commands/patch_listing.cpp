#include "commands/patch_listing.h"

#include "core/state.h"
#include "mainloop/mainloop.h"
#include "panel/panel.h"
#include "pc/machine.h"
#include "pc/printer.h"

#include <cstring>
#include <memory>

namespace tw {

namespace {

// A printer that is always ready and keeps what it is given.
struct TextPrinter : PrinterDestination {
    std::string text;
    int status() override { return lpt_ready; }
    bool write(const char* bytes, unsigned n) override {
        text.append(bytes, n);
        return true;
    }
};

// The editor's patch record as F9 leaves it after loading `body`.
void load_record(const PatchBody& body) {
    // The body is wrapped as a patch file message because loaddump takes no argument: it works on
    // what lies in mdata, so the copy has to come first.
    PatchMessage m = patch_file_message(body);
    std::memcpy(mdata, m.data(), m.size());
    loaddump();
}

} // namespace

std::string patch_listing(Host& host, const PatchBody& body, const std::string& name) {
    load_record(body);
    std::strncpy(patchname, name.c_str(), sizeof patchname - 1);
    patchname[sizeof patchname - 1] = '\0';
    TextPrinter out;
    auto pc = std::make_unique<Pc>(host, PcDesc{nullptr, &out, nullptr});
    listpatch();
    // The PC's listing holds the editor's eight characters; a longer name
    // (the library's) is given whole on its line.
    const std::string head = " INSTRUMENT NAME - ";
    const std::size_t at = out.text.find(head + patchname + " \n");
    if (name.size() > std::strlen(patchname) && at != std::string::npos)
        out.text.replace(at + head.size(), std::strlen(patchname), name);
    return out.text;
}

std::array<ListingRow, LISTING_ROWS> patch_rows(const PatchBody& body) {
    load_record(body);
    return listing_rows();
}

std::vector<std::string> listing_lines(const std::string& listing) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : listing) {
        // A form feed ends a line just as a line feed does: "a\nb\f" gives a and b, with no empty
        // line after them.
        if (ch == '\n' || ch == '\f') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace tw
