// The library port: the editor's calls in front of whatever stands behind
// it. A write that fails is told once a run in the title, never on the
// editor's screens, whose texts stay the PC program's own.
#include "pc/patch_library.h"

#include "pc/host.h"
#include "pc/machine.h"

#include <algorithm>

namespace tw {

namespace {

constexpr const char* NO_LIBRARY = "no patch library";

// Returned by reference, so that an error text or told flag set through it stays in the device for
// later calls.
LibraryDevice& library_device() {
    return bound_pc("patch library").library;
}

// `call(port, error)` on the library's port: a failure is kept for library_error(),
// and a write's failure is also told once (write_failed).
template <class Call> bool reading(Call call) {
    LibraryDevice& lib = library_device();
    if (!lib.port) return lib.failed(NO_LIBRARY);
    std::string error;
    // The right side runs only when the call fails, and failed() itself returns false, so the
    // expression is the call's result. A success leaves last_error as it was.
    return call(*lib.port, error) || lib.failed(error);
}

template <class Call> bool writing(Call call) {
    LibraryDevice& lib = library_device();
    // Having no library goes through failed(), not write_failed(): it puts no note in the title
    // and does not use up the one note a real write failure gets.
    if (!lib.port) return lib.failed(NO_LIBRARY);
    std::string error;
    return call(*lib.port, error) || lib.write_failed(error);
}

} // namespace

bool LibraryDevice::failed(const std::string& error) {
    // A port that fails without giving a reason still leaves a text here, so library_error() has
    // something to show after a failure.
    last_error = error.empty() ? "the patch library failed" : error;
    return false;
}

// A write that did not reach the library: the owner learns it once, in the title.
bool LibraryDevice::write_failed(const std::string& error) {
    // Comes first because the title note below is built from last_error, which by then holds the
    // fallback text if `error` was empty.
    failed(error);
    if (!failure_told) {
        failure_told = true;
        host.title_note("patch library not written: " + last_error);
    }
    return false;
}

bool library_present() {
    return library_device().port != nullptr;
}

// `file` and `name` become std::string on the way to the port, so neither may be null; `body` must
// point to LIB_BODY_SIZE bytes, as its length is not checked.
bool library_add(const std::uint8_t body[LIB_BODY_SIZE], const char* file, long offset,
                 const char* name) {
    return writing([&](auto& port, std::string& error) {
        return port.add(body, LibrarySource{file, offset}, name, error);
    });
}

bool library_add_made(const std::uint8_t body[LIB_BODY_SIZE], const char* file, long offset,
                      const char* name, const LibraryMaking& how) {
    // A patch with no parents takes the plain path, so from here the port's add_made() gets only a
    // variation or a morph.
    if (how.how == LibraryMaking::none) return library_add(body, file, offset, name);
    LibraryDevice& lib = library_device();
    if (!lib.port) return lib.failed(NO_LIBRARY);
    std::string error;
    if (!lib.port->add_made(body, LibrarySource{file, offset}, name, how, error))
        return lib.write_failed(error);
    return true;
}

bool library_find(const LibraryPage& page, std::vector<LibraryEntry>& out) {
    LibraryDevice& lib = library_device();
    // Emptied before the port is looked at, so that without a library the caller sees no entries
    // from an earlier page.
    out.clear();
    if (!lib.port) return lib.failed(NO_LIBRARY);
    std::string error;
    if (!lib.port->find(page, out, error)) {
        // The port may have added some entries before it failed; they are not passed on as a page.
        out.clear();
        return lib.failed(error);
    }
    // Holds the port to the limit: 25 entries with a limit of 20 keep the first 20. A limit of -1
    // gives an empty page; without the max it would turn into a huge size.
    if (int(out.size()) > page.limit) out.resize(std::size_t(std::max(0, page.limit)));
    return true;
}

bool library_get(LibraryId id, LibraryEntry& out) {
    return reading([&](auto& port, std::string& error) { return port.get(id, out, error); });
}

bool library_name(LibraryId id, const char* name) {
    return writing([&](auto& port, std::string& error) { return port.set_name(id, name, error); });
}

bool library_favourite(LibraryId id, bool on) {
    return writing(
        [&](auto& port, std::string& error) { return port.set_favourite(id, on, error); });
}

bool library_tags(LibraryId id, const char* tags) {
    return writing([&](auto& port, std::string& error) { return port.set_tags(id, tags, error); });
}

bool library_note(LibraryId id, const char* note) {
    return writing([&](auto& port, std::string& error) { return port.set_note(id, note, error); });
}

bool library_banks(std::vector<LibraryBankEntry>& out) {
    out.clear();
    return reading([&](auto& port, std::string& error) { return port.banks(out, error); });
}

bool library_bank_new(const char* name) {
    return writing([&](auto& port, std::string& error) { return port.bank_new(name, error); });
}

bool library_bank_slot(const char* bank, int slot, LibraryId& out) {
    // Without a library the slot reads as 0, just as an empty one does; only the return value
    // tells the two apart.
    out = 0;
    return reading(
        [&](auto& port, std::string& error) { return port.bank_slot(bank, slot, out, error); });
}

bool library_bank_put(const char* bank, int slot, LibraryId id) {
    return writing(
        [&](auto& port, std::string& error) { return port.bank_put(bank, slot, id, error); });
}

bool library_banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out) {
    out.clear();
    return reading(
        [&](auto& port, std::string& error) { return port.banks_holding(id, out, error); });
}

bool library_delete(LibraryId id, bool from_banks) {
    return writing(
        [&](auto& port, std::string& error) { return port.remove(id, from_banks, error); });
}

// Points into last_error, so a later failure may change or invalidate the text: copy it to keep
// it. It is meaningful only right after a call that returned false.
const char* library_error() {
    return library_device().last_error.c_str();
}

} // namespace tw
