// The patch library behind the PC: a store of every patch the owner has,
// reached as the printer is, through a port. The editor keeps each patch file
// F9 loads and F10 saves in it, and its library screen lists, finds, names
// and marks patches there. What stands behind the port (a database) is the
// host's; the PC knows only this interface. Text crosses the port in the
// PC's character set (code page 437), as the keyboard and the font have it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class Host;

// A patch as the library keeps it: the sixteen slider values, SW1 and SW2.
inline constexpr int LIB_BODY_SIZE = 18;
inline constexpr int LIB_NAME_MAX = 64; // characters of a name

using LibraryId = std::int64_t;

struct LibraryEntry {
    LibraryId id = 0;
    std::string name; // "" while it has none
    std::string tags; // the tags, one space between two
    std::string note; // "" while it has none
    bool favourite = false;
    int distance = -1; // how far from the patch a page is like (LibraryPage::like); -1 else
    std::uint8_t body[LIB_BODY_SIZE] = {};
    std::string made; // for a patch made from others: "variation of Brass 1"; "" for none
};

// How a patch the editor made came from the patches it was made from, by
// their bytes (the library finds them): a variation of `first`, step `step`
// of `steps` of a morph from `first` to `second`.
struct LibraryMaking {
    enum How { none = 0, variation = 1, morph = 2 } how = none;
    std::uint8_t first[LIB_BODY_SIZE] = {};
    std::uint8_t second[LIB_BODY_SIZE] = {};
    int step = 0, steps = 0;
    // A morph that began from a patch made on the screen and not kept (a
    // walk of variations, edits): that patch is kept too, as a variation of
    // `origin`, so that the step keeps both its parents.
    bool first_made = false;
    std::uint8_t origin[LIB_BODY_SIZE] = {};
};

// A bank of the library: the synthesizer's 128 slots, arranged by the owner.
struct LibraryBankEntry {
    std::string name;
    int count = 0; // slots that hold a patch
};

// A slot of a library bank that holds a patch.
struct LibraryBankSlot {
    std::string bank;
    int slot = 0; // 0 = A11 .. 127 = B88
};

// Where a patch was found: a file (path as the editor opened it, relative
// to the current directory) and the byte offset of its dump in that file.
struct LibrarySource {
    std::string file;
    long offset = 0;
};

// A page of patches: those after one patch, or those just before one.
struct LibraryPage {
    std::string words;    // separated by spaces; none: every patch
    LibraryId after = 0;  // the patches with a greater id (0: from the first)
    LibraryId before = 0; // > 0: instead the `limit` patches with the greatest ids below it
    int limit = 0;
    // > 0: instead the patches nearest to this one first (the patch itself
    // at 0), each with its distance, from the `offset`-th on.
    LibraryId like = 0;
    int offset = 0;
};

// What stands behind the port. Every call returns false on failure and then
// says why in `error` (one line, no line end).
struct PatchLibraryPort {
    virtual ~PatchLibraryPort() = default;
    // The patch, found at `where`, is kept; `name` becomes its name when it has none yet.
    virtual bool add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                     const std::string& name, std::string& error) = 0;
    // The same for a patch made from others, kept with where it came from
    // when the library holds every patch it was made from (else as add()).
    virtual bool add_made(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                          const std::string& name, const LibraryMaking& how,
                          std::string& error) = 0;
    // The patches whose name, tags or note hold every one of the words, in
    // the library's order, which is the order of their ids: at most `limit`
    // of them (see LibraryPage), so that a page costs the same at the end of
    // a million patches as at the start.
    virtual bool find(const LibraryPage& page, std::vector<LibraryEntry>& out,
                      std::string& error) = 0;
    // The patch as it is now; false with an error when it is not there.
    virtual bool get(LibraryId id, LibraryEntry& out, std::string& error) = 0;
    virtual bool set_name(LibraryId id, const std::string& name, std::string& error) = 0;
    virtual bool set_favourite(LibraryId id, bool on, std::string& error) = 0;
    // The patch's tags become exactly those of `tags` (separated by spaces).
    virtual bool set_tags(LibraryId id, const std::string& tags, std::string& error) = 0;
    virtual bool set_note(LibraryId id, const std::string& note, std::string& error) = 0;
    // The library's banks, by name.
    virtual bool banks(std::vector<LibraryBankEntry>& out, std::string& error) = 0;
    virtual bool bank_new(const std::string& name, std::string& error) = 0;
    // The patch in a slot of a bank: its id in `out`, 0 when the slot is empty.
    virtual bool bank_slot(const std::string& bank, int slot, LibraryId& out,
                           std::string& error) = 0;
    // The patch into the slot, in place of what it held.
    virtual bool bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) = 0;
    // The slots of banks that hold the patch.
    virtual bool banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out,
                               std::string& error) = 0;
    // The patch goes, with its places, tags and note; one that stands in a
    // bank only with `from_banks` (its slots are emptied then).
    virtual bool remove(LibraryId id, bool from_banks, std::string& error) = 0;
};

struct LibraryDevice {
    LibraryDevice(Host& host, PatchLibraryPort* port) : host(host), port(port) {}
    bool failed(const std::string& error);       // false, with `error` kept as the last one
    bool write_failed(const std::string& error); // the same, and said once in the title

    Host& host;                       // whose title says a write that failed
    PatchLibraryPort* port = nullptr; // nullptr: no library
    bool failure_told = false;        // a failed write was said in the title
    std::string last_error;           // why the last call failed
};

// The editor's calls, on the library port of the PC switched on. Each returns false when there is
// no library or the call failed; library_error() then says why. A failed write is also said once a
// run in the window's title, so that the editor can go on without a word on its own screens.
bool library_present();
bool library_add(const std::uint8_t body[LIB_BODY_SIZE], const char* file, long offset,
                 const char* name);
// library_add of a patch made from others (how.how == none: as library_add).
bool library_add_made(const std::uint8_t body[LIB_BODY_SIZE], const char* file, long offset,
                      const char* name, const LibraryMaking& how);
bool library_find(const LibraryPage& page, std::vector<LibraryEntry>& out);
bool library_get(LibraryId id, LibraryEntry& out);
bool library_name(LibraryId id, const char* name);
bool library_favourite(LibraryId id, bool on);
bool library_tags(LibraryId id, const char* tags);
bool library_note(LibraryId id, const char* note);
bool library_banks(std::vector<LibraryBankEntry>& out);
bool library_bank_new(const char* name);
bool library_bank_slot(const char* bank, int slot, LibraryId& out);
bool library_bank_put(const char* bank, int slot, LibraryId id);
bool library_banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out);
bool library_delete(LibraryId id, bool from_banks);
const char* library_error();

} // namespace tw
