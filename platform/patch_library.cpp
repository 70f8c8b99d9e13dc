// The library port: the editor's calls in front of whatever stands behind
// it. A write that fails is told once a run in the title, never on the
// editor's screens, whose texts stay the PC program's own.
#include "platform/patch_library.h"

#include "platform/host.h"

#include <algorithm>

namespace tw {

namespace {

constexpr const char* NO_LIBRARY = "no patch library";

// Stores the text for library_error and returns false, so a caller can end with it in one
// expression. An empty message gets a general text, so a failure is never stored without words. A
// later success does not clear the text.
bool failed(const std::string& error) {
    library_device.last_error = error.empty() ? "the patch library failed" : error;
    return false;
}

// A write that did not reach the library: the owner learns it once, in the title.
bool write_failed(const std::string& error) {
    // Comes first because the title note below is built from last_error, which by then holds the
    // general text if the port gave none.
    failed(error);
    // Later failed writes still update last_error but add no note, until library_reset replaces
    // the device and its flag.
    if (!library_device.failure_told) {
        library_device.failure_told = true;
        pc_host("patch library").title_note("patch library not written: " +
                                                             library_device.last_error);
    }
    return false;
}

} // namespace

// The port pointer is replaced too, so a library has to be attached after this call, as
// pc_power_on does.
void library_reset() { library_device = LibraryDevice{}; }

bool library_present() { return library_device.port != nullptr; }

bool library_add(const std::uint8_t body[LIB_BODY_SIZE], const char* file, long offset,
                 const char* name) {
    // A missing port goes through failed and not write_failed: the title stays quiet and the one
    // note is kept for a write that a library refused.
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    if (!library_device.port->add(body, LibrarySource{file, offset}, name, error))
        return write_failed(error);
    return true;
}

bool library_find(const LibraryPage& page, std::vector<LibraryEntry>& out) {
    out.clear();
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    if (!library_device.port->find(page, out, error)) {
        // Entries the port added before it failed are dropped, so the caller never sees part of a
        // page as a result.
        out.clear();
        return failed(error);
    }
    // Holds the port to the page's limit: 25 entries with a limit of 20 keep the first 20. A
    // negative limit counts as 0, since converting it to size_t would ask for a huge size.
    if (int(out.size()) > page.limit) out.resize(std::size_t(std::max(0, page.limit)));
    return true;
}

bool library_get(LibraryId id, LibraryEntry& out) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    // failed runs only when the port returned false, and its own false then becomes the result.
    // The calls below use the same form, with write_failed where the library is changed.
    return library_device.port->get(id, out, error) || failed(error);
}

bool library_name(LibraryId id, const char* name) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->set_name(id, name, error) || write_failed(error);
}

bool library_favourite(LibraryId id, bool on) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->set_favourite(id, on, error) || write_failed(error);
}

bool library_tags(LibraryId id, const char* tags) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->set_tags(id, tags, error) || write_failed(error);
}

bool library_note(LibraryId id, const char* note) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->set_note(id, note, error) || write_failed(error);
}

bool library_banks(std::vector<LibraryBankEntry>& out) {
    out.clear();
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->banks(out, error) || failed(error);
}

bool library_bank_new(const char* name) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->bank_new(name, error) || write_failed(error);
}

bool library_bank_slot(const char* bank, int slot, LibraryId& out) {
    // Set before the port check, so that a call without a library leaves no old id in out.
    out = 0;
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->bank_slot(bank, slot, out, error) || failed(error);
}

bool library_bank_put(const char* bank, int slot, LibraryId id) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->bank_put(bank, slot, id, error) || write_failed(error);
}

bool library_banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out) {
    out.clear();
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->banks_holding(id, out, error) || failed(error);
}

bool library_delete(LibraryId id, bool from_banks) {
    if (!library_device.port) return failed(NO_LIBRARY);
    std::string error;
    return library_device.port->remove(id, from_banks, error) || write_failed(error);
}

// Points into last_error itself, so a caller that needs the text beyond the next failure or
// library_reset must copy it.
const char* library_error() { return library_device.last_error.c_str(); }

} // namespace tw
