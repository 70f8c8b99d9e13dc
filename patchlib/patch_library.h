// The patch library: every Juno-106 patch an owner ever imported or
// received, in one SQLite file. A patch is its 18 parameter bytes (the 16
// sliders, SW1, SW2): the same bytes are one patch however often and wherever
// they were found, and every place they were found is kept beside it. A patch
// has a name (UTF-8, up to 64 characters), tags, a favourite mark and a note.
// Library banks arrange patches into the synthesizer's 128 slots.
//
// One PatchLibrary is one connection to the file; use it from one thread at
// a time (open another on another thread). Other programs may use the file at
// the same time: a change waits for theirs, ten seconds at most in all,
// before it fails. Every call that can fail returns false (or nullptr) with
// one line for the owner in `error`; the library is then as it was before
// the call.
#pragma once

#include "bank/patch.h"
#include "bank/slot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

using PatchId = std::int64_t;

constexpr int PATCH_NAME_MAX = LIB_NAME_MAX; // characters (UTF-8 code points) of a patch's name

// Where a patch was found.
struct PatchPlace {
    enum Kind {
        in_slot,   // a slot of a bank file: `file`, `slot` (0 = A11 .. 127 = B88)
        at_offset, // a message in a file that names no slot for it: `file`, `offset` (bytes)
        received   // received from the synthesizer: `port`
    } kind = in_slot;
    std::string file;        // absolute path, "" for received
    int slot = 0;            // for in_slot
    std::int64_t offset = 0; // for at_offset
    std::string port;        // for `received`: the port's name
    std::int64_t time = 0;   // when found, seconds since 1970 (UTC); 0: now
};

// How a patch made here (a variation, a step of a morph, a cross) came from
// its parents. A parent that is no longer in the library is 0.
struct PatchLineage {
    enum How { variation = 1, morph = 2, cross = 3 } how = variation;
    PatchId first = 0;  // the parent; a morph's start
    PatchId second = 0; // a morph's end, a cross's other parent; 0 for a variation
    int step = 0;       // a morph's: step `step` of `steps`
    int steps = 0;
};
// "variation of 42", "morph 42 -> 57, step 5 of 16", "cross of 42 and 57".
std::string lineage_text(const PatchLineage& l);

struct LibraryPatch {
    PatchId id = 0;
    PatchBody body{};
    std::string name;
    std::vector<std::string> tags; // in alphabetical order
    bool favourite = false;
    std::string note;
    int places = 0;                      // how many places it was found
    std::vector<PatchPlace> sources;     // every place, oldest first (get(); find() with_sources)
    std::optional<PatchLineage> lineage; // for a patch made here
};

// The parameters a condition names, in the editor's listing order and with
// its names: "LFO Rate" ... "Sub Level", "Chorus", "Sawtooth", "Pulse",
// "Range", "HP Filter", "VCA", "ENV", "PWM".
struct ParameterCondition {
    int parameter = 0; // index into parameter_names()
    enum Op { eq, ne, lt, le, gt, ge } op = eq;
    int value = 0;
};

// The parameters' names, as the listing prints them, without padding.
const std::vector<std::string>& parameter_names();
// A parameter's value as the listing shows it: sliders 0..127; Chorus 0
// (OFF), 1 or 2; Sawtooth, Pulse 0 (OFF) or 1 (ON); Range 16, 8, 4 (feet;
// 0 for none); HP Filter 0..3; VCA 0 (ENV) or 1 (GATE); ENV 0 (+) or 1 (-);
// PWM 0 (LFO) or 1 (MAN).
int parameter_value(const PatchBody& body, int parameter);
// "VCF Cutoff>80", "Chorus=2", "Chorus=OFF", "VCA = GATE", "Range<=8":
// a parameter name (case and spaces aside), = != < <= > >=, a number or the
// listing's word for it, which must be one of the parameter's own values
// (Chorus=3 or Range=32 could never hold). False with `error` naming what is
// wrong.
bool parse_condition(const std::string& text, ParameterCondition& out, std::string& error);
bool condition_holds(const ParameterCondition& c, const PatchBody& body);

// How far apart two patches sound: the sum over the 16 sliders of the
// differences (0..127 each), plus 32 for each switch setting that differs
// (chorus, sawtooth, pulse, range, HP filter, VCA, ENV, PWM). 0 for the same
// patch; moving a few sliders a little gives a small distance.
int patch_distance(const PatchBody& a, const PatchBody& b);

struct PatchQuery {
    // Each word must be in the name, the tags or the note (case aside, a
    // word's beginning: "bra" finds "Brass 2"). Quotes, % and ; are text.
    std::vector<std::string> words;
    std::vector<std::string> tags; // each must be one of the patch's tags (case aside)
    bool favourites_only = false;
    std::vector<ParameterCondition> where; // each must hold
    std::optional<PatchBody> like;         // nearest first to this body
    int within = -1;                       // with `like`: distance at most this; < 0: any
    int limit = 50;                        // at most this many (<= 0: all)
    int offset = 0;                        // after skipping this many
    // Pages by the patches they border on, at the same cost anywhere in a
    // large library (without `like`, whose order is by distance):
    PatchId after = 0; // > 0: only patches with a greater id
    PatchId before =
        0; // > 0: only patches with a smaller id, the `limit` nearest to it (still in id order)
    bool with_sources = false; // fill LibraryPatch::sources
};

struct LibraryBank {
    std::int64_t id = 0;
    std::string name;
    int count = 0;           // slots that hold a patch
    std::string source_file; // the bank file it was imported from, "" when made here
};
using BankSlots = std::array<std::optional<PatchId>, BANK_SLOTS>;
using BankPatches = std::array<std::optional<LibraryPatch>, BANK_SLOTS>; // without sources

class PatchLibrary {
  public:
    enum class Access { read_write, read_only };

    // Opens the library at `path`; read-write makes it (and its folder) when
    // it is not there. nullptr with `error` ("FILE: is not a patch library
    // (not an SQLite database)", "... is a FIFO, not a patch library", "...
    // was made by a newer TONEWRIGHT (schema N)", "... cannot be read") for a
    // file that cannot be used: such a file is left untouched, with nothing
    // made beside it. A file that cannot be written, or whose folder cannot
    // be, opens read-only (read_only() and why_read_only() say so) and is read
    // without anything written beside it. A damaged file is found before the
    // first change (SQLite's quick_check), named, and never written to.
    // Where the WAL cannot work (a network file system, one that refuses
    // shared memory) the library keeps a rollback journal; notice() says so.
    static std::unique_ptr<PatchLibrary> open(const std::string& path, Access access,
                                              std::string& error);
    // The library file, the one precedence of the editor and the commands:
    // `given` (--library) when not empty, else TONEWRIGHT_LIBRARY when set
    // (the environment wins over a configuration file), else `preferred`
    // (the preferences file's `library`), else
    // $XDG_DATA_HOME/tonewright/library.sqlite, else
    // ~/.local/share/tonewright/library.sqlite.
    static std::string chosen_path(const std::string& given, const std::string& preferred);
    // chosen_path with neither given nor preferred.
    static std::string default_path();

    ~PatchLibrary();
    PatchLibrary(const PatchLibrary&) = delete;
    PatchLibrary& operator=(const PatchLibrary&) = delete;

    const std::string& path() const;
    bool read_only() const;
    // Why a change is refused: "FILE: the library is read-only (opened for
    // reading)" / "(the file cannot be written)"; "" when it is not read-only.
    std::string why_read_only() const;
    // What the first change would find out, found now: false with why the
    // library may not be changed (read-only, damaged).
    bool ready_to_change(std::string& error);
    // false: a change that finds another program holding the library fails
    // at once (busy()) instead of waiting for it; true (as opened): it waits.
    void wait_for_others(bool wait);
    // The last change failed because another program held the library
    // locked for the whole of its wait: trying again later may succeed.
    bool busy() const;
    // One line to say once, when the library is kept otherwise than as
    // usual: "FILE: a rollback journal, not a WAL (NFS): ...". "" otherwise.
    const std::string& notice() const;

    // --- Adding ---
    struct Added {
        PatchId id = 0;
        bool is_new = false; // false: the library already held these 18 bytes
    };
    // The patch found at `place`. A new patch gets `name` (cut to 64
    // characters); a known one keeps its name, except that a `name_given`
    // by the owner (a .jno file's name, the editor's F10) replaces a name the
    // library made up ("FILE A11"). The place is kept once: the same file
    // and slot (or offset) again adds nothing; each receipt is a place.
    bool add(const PatchBody& body, const PatchPlace& place, const std::string& name,
             bool name_given, Added& out, std::string& error);
    // Adds between begin() and commit() land together or not at all
    // (rollback(), or the program ending before commit()).
    bool begin(std::string& error);
    bool commit(std::string& error);
    void rollback();

    // A patch made here, from patches of the library: kept as add() keeps
    // one, but found nowhere, so with no place; with its lineage when it is
    // new, or had none and is not one of its parents.
    bool add_made(const PatchBody& body, const std::string& name, const PatchLineage& lineage,
                  Added& out, std::string& error);
    // The lineage given to a patch of the library that has none and is not
    // one of its parents; a patch's first lineage stays.
    bool set_lineage(PatchId id, const PatchLineage& lineage, std::string& error);

    // --- Finding ---
    bool find(const PatchQuery& query, std::vector<LibraryPatch>& out, std::string& error);
    // The same, each patch handed to `each` as it is read, so that a listing
    // of a whole large library never holds it all; `each` returns false to stop.
    bool find_each(const PatchQuery& query, const std::function<bool(LibraryPatch&)>& each,
                   std::string& error);
    // How many patches `query` finds without its limit and offset.
    bool count_found(const PatchQuery& query, std::int64_t& out, std::string& error);
    // How many patches the library holds.
    bool count(std::int64_t& out, std::string& error);
    // One patch with its sources; false with "no patch N in the library".
    bool get(PatchId id, LibraryPatch& out, std::string& error);
    // The patch with these 18 bytes, if the library holds it.
    bool lookup(const PatchBody& body, std::optional<PatchId>& out, std::string& error);
    // The patches named `name` exactly (case aside), lowest id first. It reads
    // every patch's name: for a few, not for each key typed.
    bool by_name(const std::string& name, std::vector<PatchId>& out, std::string& error);

    // The patches `id` was made from, and theirs, nearest first; the patches
    // made from it, and from those, nearest first. False with "no patch N in
    // the library" when it is not there.
    bool family(PatchId id, std::vector<PatchId>& ancestors, std::vector<PatchId>& descendants,
                std::string& error);

    // --- Changing ---
    // An empty name, one longer than 64 characters, not UTF-8 or holding a
    // control character (a line end, ESC ...) is refused; so is such a tag.
    bool set_name(PatchId id, const std::string& name, std::string& error);
    // A tag is one tag whatever its case: a tag the patch has in another
    // case is not added again (its first spelling stays), and removing "PIANO"
    // removes "piano". `changed`, when given, gets the tags added (removed),
    // as the patch spells them.
    bool add_tags(PatchId id, const std::vector<std::string>& tags,
                  std::vector<std::string>* changed, std::string& error);
    bool remove_tags(PatchId id, const std::vector<std::string>& tags,
                     std::vector<std::string>* changed, std::string& error);
    bool add_tags(PatchId id, const std::vector<std::string>& tags, std::string& error) {
        return add_tags(id, tags, nullptr, error);
    }
    bool remove_tags(PatchId id, const std::vector<std::string>& tags, std::string& error) {
        return remove_tags(id, tags, nullptr, error);
    }
    bool set_favourite(PatchId id, bool favourite, std::string& error);
    bool set_note(PatchId id, const std::string& note, std::string& error);

    // --- Deleting ---
    struct BankPlace {
        std::string bank;
        int slot = 0;
    };
    // The library banks' slots that hold the patch, by bank name and slot.
    bool banks_holding(PatchId id, std::vector<BankPlace>& out, std::string& error);
    // The patch gone, with every place it was found, its tags and its note;
    // with `from_banks` also from the banks' slots that hold it, else such a
    // patch is refused ("patch 42 stands in bank Live (A12)") and kept.
    bool remove(PatchId id, bool from_banks, std::string& error);

    // --- Banks ---
    bool banks(std::vector<LibraryBank>& out, std::string& error);
    // False with "no bank NAME in the library" when there is none.
    bool bank(const std::string& name, LibraryBank& out, BankSlots& slots, std::string& error);
    // The same with each slot's patch.
    bool bank_patches(const std::string& name, LibraryBank& out, BankPatches& patches,
                      std::string& error);
    bool bank_new(const std::string& name, std::string& error); // refused when the name is taken
    // Putting, moving, swapping or clearing makes the bank the owner's
    // arrangement: an import of the file it came from leaves it as it is.
    // A slot that holds another patch is refused unless `replace`; `was` is
    // what the slot held before.
    bool bank_put(const std::string& name, int slot, PatchId id, bool replace,
                  std::optional<PatchId>& was, std::string& error);
    bool bank_put(const std::string& name, int slot, PatchId id, std::string& error); // replacing
    bool bank_move(const std::string& name, int from, int to,
                   std::string& error); // `to` must be empty
    bool bank_swap(const std::string& name, int a, int b, std::string& error);
    // `was`: what the slot held (nothing: the bank is as it was).
    bool bank_clear(const std::string& name, int slot, std::optional<PatchId>& was,
                    std::string& error);
    bool bank_clear(const std::string& name, int slot, std::string& error);
    // A new bank `copy` with the same slots, made here (no file's). Refused when the name is taken.
    bool bank_copy(const std::string& name, const std::string& copy, std::string& error);
    // Refused when another bank has the name `to` (case aside).
    bool bank_rename(const std::string& name, const std::string& to, std::string& error);
    // The bank goes; its patches stay in the library.
    bool bank_delete(const std::string& name, std::string& error);
    // The bank kept for bank file `file` (absolute path), made under a free
    // name from `name` ("name", "name 2" ...) or, when one was kept for that
    // file before, replaced with `slots` unless the owner arranged it since:
    // then it is left as it is and `kept` says so. `out_name` is the bank's name.
    bool bank_of_file(const std::string& file, const std::string& name, const BankSlots& slots,
                      std::string& out_name, bool& kept, std::string& error);
    bool bank_of_file(const std::string& file, const std::string& name, const BankSlots& slots,
                      std::string& out_name, std::string& error);

    struct Impl;

  private:
    explicit PatchLibrary(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tw
