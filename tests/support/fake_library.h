// A patch library for tests, in memory, behind the PC's library port:
// every patch kept in the order it came, words found in names and tags
// without regard to case, every call recorded, and failures on demand.
#pragma once

#include "pc/patch_library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {

using Body = std::array<std::uint8_t, LIB_BODY_SIZE>;

// Each patch sits at index id - 1 and keeps that place for good, which lets an id lead straight to
// its entry. Operations test the failure flags before they change anything, so a refused call
// leaves the patches and banks as they were. The containers are public so that a test can set up a
// state and look at the result directly.
class FakeLibrary : public PatchLibraryPort {
  public:
    // One record for each add() that was not refused, including those whose body was in the
    // library already. It can therefore outnumber the patches.
    struct Added {
        Body body;
        LibrarySource where;
        std::string name;
        LibraryMaking how; // none for add()
    };
    // Erasing or reordering entries would break the link between id and index.
    std::vector<LibraryEntry> patches; // by id - 1
    std::vector<Added> added;          // every add(), in order
    std::vector<LibraryPage> asked;    // every find(), in order
    struct Bank {
        std::string name;
        std::array<LibraryId, 128> slots{}; // 0: empty
    };
    std::vector<Bank> bank_list;    // in the order made
    std::vector<LibraryId> deleted; // every remove(), in order
    bool fail_writes = false;       // every change refuses
    // banks(), bank_slot() and banks_holding() refuse as well.
    bool fail_reads = false;        // find and get refuse
    std::string failure = "disk I/O error";

    // A patch put in directly, as if imported before; returns its id.
    LibraryId put(const std::string& name, const std::string& tags = "", bool favourite = false,
                  std::uint8_t fill = 0) {
        // Works even while fail_writes is set, leaves no record in `added` and does not look for
        // an equal body. `fill` goes into every byte, so distances are easy to foresee: fills 0
        // and 3 lie 3 * LIB_BODY_SIZE apart.
        LibraryEntry p;
        p.id = LibraryId(patches.size() + 1);
        p.name = name;
        p.tags = tags;
        p.favourite = favourite;
        std::memset(p.body, fill, sizeof p.body);
        patches.push_back(p);
        return p.id;
    }

    bool add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
             const std::string& name, std::string& error) override {
        if (fail_writes) return refuse(error);
        Added a{};
        std::copy(body, body + LIB_BODY_SIZE, a.body.begin());
        a.where = where;
        a.name = name;
        // Recorded before the search for an equal body, so a test sees the call even when no patch
        // comes of it.
        added.push_back(a);
        for (LibraryEntry& p : patches)
            if (std::equal(body, body + LIB_BODY_SIZE, p.body)) {
                // An equal body makes no second patch. The one already there keeps its name, and
                // takes the new one only if it had none.
                if (p.name.empty()) p.name = name;
                return true;
            }
        LibraryEntry p;
        p.id = LibraryId(patches.size() + 1);
        p.name = name;
        std::copy(body, body + LIB_BODY_SIZE, p.body);
        patches.push_back(p);
        return true;
    }

    bool add_made(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                  const std::string& name, const LibraryMaking& how, std::string& error) override {
        if (!add(body, where, name, error)) return false;
        // add() pushes its record on both of its successful paths, so back() is the one belonging
        // to this call.
        added.back().how = how;
        return true;
    }

    bool find(const LibraryPage& page, std::vector<LibraryEntry>& out,
              std::string& error) override {
        // Recorded ahead of the failure test, so refused searches are counted too.
        asked.push_back(page);
        if (fail_reads) return refuse(error);
        std::vector<std::string> want;
        std::istringstream in(page.words);
        for (std::string w; in >> w;)
            want.push_back(lower(w));
        std::vector<LibraryEntry> found;
        // Points into `patches`, which this function does not change, so it stays valid to the
        // end. A deleted patch has id 0 and cannot match, so asking for patches like it ends in
        // the error below.
        const LibraryEntry* like = nullptr;
        for (const LibraryEntry& p : patches)
            if (page.like > 0 && p.id == page.like) like = &p;
        if (page.like > 0 && !like) {
            error = "no patch " + std::to_string(page.like);
            return false;
        }
        for (const LibraryEntry& p : patches) {
            if (p.id == 0) continue; // deleted
            // The three texts are joined by spaces. A search word contains no space, so it cannot
            // match across the end of one and the start of the next.
            const std::string hay = lower(p.name + " " + p.tags + " " + p.note);
            bool all = true;
            // Every word must occur somewhere, in any order and also inside a longer word. With no
            // words, `all` stays true and each patch passes.
            for (const std::string& w : want)
                all = all && hay.find(w) != std::string::npos;
            if (!all) continue;
            if (like) {
                found.push_back(p);
                found.back().distance = 0;
                // The distance is the sum of the differences byte by byte: two bodies that differ
                // by 3 in one byte and by 5 in another are 8 apart. The patch compared with gets
                // 0.
                for (int k = 0; k < LIB_BODY_SIZE; ++k)
                    found.back().distance += std::abs(int(p.body[k]) - int(like->body[k]));
            } else if (page.before > 0 ? p.id < page.before : p.id > page.after) {
                found.push_back(p);
            }
        }
        if (like) {
            // A stable sort keeps patches at equal distance in id order, so consecutive pages
            // neither repeat nor skip one.
            std::stable_sort(found.begin(), found.end(),
                             [](const LibraryEntry& a, const LibraryEntry& b) {
                                 return a.distance < b.distance;
                             });
            // The offset is held to the number found, so a page past the end comes out empty.
            found.erase(found.begin(),
                        found.begin() + std::min(found.size(), std::size_t(page.offset)));
        }
        // Going backwards takes the last n, still in rising order. With ids 1 to 10 and a limit of
        // 3, before = 8 gives 5, 6, 7 and after = 3 gives 4, 5, 6.
        std::size_t n = std::min(found.size(), std::size_t(page.limit));
        if (page.before > 0)
            out.assign(found.end() - long(n), found.end());
        else
            out.assign(found.begin(), found.begin() + long(n));
        return true;
    }

    bool get(LibraryId id, LibraryEntry& out, std::string& error) override {
        if (fail_reads) return refuse(error);
        if (!exists(id, error)) return false;
        // A copy, so changing it does not change the library.
        out = patches[std::size_t(id - 1)];
        return true;
    }

    bool set_name(LibraryId id, const std::string& name, std::string& error) override {
        return change(id, error, [&](LibraryEntry& p) { p.name = name; });
    }

    bool set_favourite(LibraryId id, bool on, std::string& error) override {
        return change(id, error, [&](LibraryEntry& p) { p.favourite = on; });
    }

    bool set_tags(LibraryId id, const std::string& tags, std::string& error) override {
        // Splitting and joining again leaves one space between tags and none at the ends: "  bass
        // warm " is kept as "bass warm". Repeated tags stay.
        return change(id, error, [&](LibraryEntry& p) {
            std::string joined;
            std::istringstream in(tags);
            for (std::string t; in >> t;)
                joined += (joined.empty() ? "" : " ") + t;
            p.tags = joined;
        });
    }

    bool set_note(LibraryId id, const std::string& note, std::string& error) override {
        return change(id, error, [&](LibraryEntry& p) { p.note = note; });
    }

    bool banks(std::vector<LibraryBankEntry>& out, std::string& error) override {
        if (fail_reads) return refuse(error);
        out.clear();
        for (const Bank& b : bank_list)
            out.push_back(
                LibraryBankEntry{b.name, int(std::count_if(b.slots.begin(), b.slots.end(),
                                                           [](LibraryId i) { return i != 0; }))});
        // Only the answer is sorted; bank_list keeps the order of making. The comparison goes by
        // character code, so capitals come before small letters.
        std::sort(out.begin(), out.end(), [](const LibraryBankEntry& a, const LibraryBankEntry& b) {
            return a.name < b.name;
        });
        return true;
    }

    bool bank_new(const std::string& name, std::string& error) override {
        if (fail_writes) return refuse(error);
        // Names are compared exactly, so two banks may differ only in case.
        if (find_bank(name)) {
            error = "a bank \"" + name + "\" is in the library already";
            return false;
        }
        bank_list.push_back(Bank{name, {}});
        return true;
    }

    bool bank_slot(const std::string& bank, int slot, LibraryId& out, std::string& error) override {
        if (fail_reads) return refuse(error);
        Bank* b = find_bank(bank);
        if (!b) return no_bank(bank, error);
        // `slot` must be from 0 to 127. An empty slot is a success that gives 0.
        out = b->slots[std::size_t(slot)];
        return true;
    }

    bool bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) override {
        if (fail_writes) return refuse(error);
        Bank* b = find_bank(bank);
        if (!b) return no_bank(bank, error);
        // exists() turns down id 0, so this cannot be used to empty a slot. What the slot held
        // before is replaced without a word.
        if (!exists(id, error)) return false;
        b->slots[std::size_t(slot)] = id;
        return true;
    }

    bool banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out,
                       std::string& error) override {
        if (fail_reads) return refuse(error);
        out.clear();
        // A patch that stands in several slots is listed once for each, bank by bank in the order
        // they were made.
        for (const Bank& b : bank_list)
            for (int s = 0; s < 128; ++s)
                if (b.slots[std::size_t(s)] == id) out.push_back(LibraryBankSlot{b.name, s});
        return true;
    }

    // A deleted patch keeps its place in `patches` (ids stay their index) with id 0.
    bool remove(LibraryId id, bool from_banks, std::string& error) override {
        if (fail_writes) return refuse(error);
        if (!exists(id, error)) return false;
        std::vector<LibraryBankSlot> held;
        banks_holding(id, held, error);
        // Without `from_banks`, a patch still standing in a bank is kept, and this refusal comes
        // before any change.
        if (!held.empty() && !from_banks) {
            error = "patch " + std::to_string(id) + " stands in a bank";
            return false;
        }
        // Empties every slot that held the patch, so that no bank is left naming an id that is
        // gone.
        for (Bank& b : bank_list)
            for (LibraryId& s : b.slots)
                if (s == id) s = 0;
        // The entry stays, so ids are not given out twice: after patch 2 of 3 is removed, the next
        // one added is still 4.
        patches[std::size_t(id - 1)].id = 0;
        deleted.push_back(id);
        return true;
    }

    // The pointer leads into bank_list and may no longer be valid once bank_new() has added a
    // bank.
    Bank* find_bank(const std::string& name) {
        for (Bank& b : bank_list)
            if (b.name == name) return &b;
        return nullptr;
    }

  private:
    static bool no_bank(const std::string& name, std::string& error) {
        error = "no bank \"" + name + "\" in the library";
        return false;
    }
    // Returns false so that a caller can set the message and leave in one statement. A test may
    // change `failure` to choose the text.
    bool refuse(std::string& error) const {
        error = failure;
        return false;
    }
    // `f(patch)` on patch `id` when writes may be made and the patch is there.
    template <class F> bool change(LibraryId id, std::string& error, F f) {
        if (fail_writes) return refuse(error);
        if (!exists(id, error)) return false;
        f(patches[std::size_t(id - 1)]);
        return true;
    }
    bool exists(LibraryId id, std::string& error) const {
        // The range is tested before the index is used. The last comparison finds deleted patches:
        // after remove(2), patches[1].id is 0 and no longer 2.
        if (id >= 1 && id <= LibraryId(patches.size()) && patches[std::size_t(id - 1)].id == id)
            return true;
        error = "no patch " + std::to_string(id);
        return false;
    }
    static std::string lower(std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
};

} // namespace tw::test
