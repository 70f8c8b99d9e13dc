// The library port over the patch library: a page of patches by the ids it
// borders on, names and words between code page 437 and UTF-8.
#include "app/tonewright/library_port.h"

#include "pc/code_page.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

namespace tw {

namespace {

// The code points of UTF-8 text; a byte that begins no whole sequence is
// taken as a character the PC lacks (U+FFFD).
std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t k = 0; k < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[k]);
        const int n = lead < 0x80             ? 1
                      : (lead & 0xE0) == 0xC0 ? 2
                      : (lead & 0xF0) == 0xE0 ? 3
                      : (lead & 0xF8) == 0xF0 ? 4
                                              : 0;
        char32_t u = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = n > 0 && k + std::size_t(n) <= utf8.size();
        for (int m = 1; whole && m < n; ++m) {
            const auto next = static_cast<unsigned char>(utf8[k + std::size_t(m)]);
            whole = (next & 0xC0) == 0x80;
            u = u << 6 | (next & 0x3F);
        }
        out += whole ? u : char32_t(0xFFFD);
        k += whole ? std::size_t(n) : 1;
    }
    return out;
}

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | u >> 6);
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | u >> 12);
        out += char(0x80 | (u >> 6 & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | u >> 18);
        out += char(0x80 | (u >> 12 & 0x3F));
        out += char(0x80 | (u >> 6 & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The PC's code of one character: '?' for one its set lacks and for the
// control characters (the PC's set draws shapes for their codes, but a
// line end or an ESC in a name is no such shape).
char pc_char(char32_t u) {
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return '?';
    const int code = cp437_code(u);
    return code > 0 ? char(code) : '?';
}

} // namespace

std::string pc_text_of(const std::string& utf8) {
    std::string pc;
    for (char32_t u : code_points(utf8))
        pc += pc_char(u);
    return pc;
}

std::string utf8_of(const std::string& pc) {
    std::string out;
    for (char ch : pc)
        append_utf8(out, cp437_unicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string keep_unchanged(const std::string& original, const std::string& edited) {
    const std::u32string was = code_points(original);
    std::string shown;
    for (char32_t u : was)
        shown += pc_char(u);
    // One PC character for each of the original's: the part before the
    // first change and after the last are the original's own characters.
    std::size_t head = 0;
    while (head < shown.size() && head < edited.size() && shown[head] == edited[head])
        ++head;
    std::size_t tail = 0;
    while (tail < shown.size() - head && tail < edited.size() - head &&
           shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    std::string out;
    for (std::size_t k = 0; k < head; ++k)
        append_utf8(out, was[k]);
    out += utf8_of(edited.substr(head, edited.size() - head - tail));
    for (std::size_t k = was.size() - tail; k < was.size(); ++k)
        append_utf8(out, was[k]);
    return out;
}

LibraryPort::LibraryPort(const std::string& path, LibraryWriter::Trouble trouble)
    : writer_(path, std::move(trouble)) {
    library_ = PatchLibrary::open(path, PatchLibrary::Access::read_write, open_error_);
    // The check of the whole file before a first change, made now on the
    // writer's thread: a large library takes a moment, which no key waits for.
    if (library_ && !library_->read_only())
        writer_.ask([](PatchLibrary& lib, std::string&) {
            std::string ignored; // a change that cannot be made says why when it is asked for
            lib.ready_to_change(ignored);
            return true;
        });
}

bool LibraryPort::change(const LibraryWriter::Change& change, const LibraryWriter::Done& done,
                         std::string& error) {
    // Made at once, as the owner sees it, when nothing waits before it and no
    // other program holds the library; else by the writer, when it can be.
    if (writer_.idle()) {
        library_->wait_for_others(false);
        std::string e;
        const bool made = change(*library_, e);
        library_->wait_for_others(true);
        if (made || !library_->busy()) {
            if (done) done(made);
            if (!made) error = e;
            return made;
        }
    }
    writer_.ask(change, done);
    return true;
}

bool LibraryPort::usable(std::string& error) const {
    if (library_) return true;
    error = open_error_;
    return false;
}

namespace {

PatchBody genes(const std::uint8_t* bytes) {
    PatchBody b{};
    std::copy(bytes, bytes + LIB_BODY_SIZE, b.begin());
    return b;
}

PatchPlace place_of(const LibrarySource& where) {
    PatchPlace place;
    place.kind = PatchPlace::at_offset;
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(where.file, ec);
    place.file = ec ? where.file : file.lexically_normal().string();
    place.offset = where.offset;
    return place;
}

// A made patch kept, with its lineage when the library holds what it was
// made from (found by their bytes); one made from a patch that was never
// kept is kept without it.
bool keep_made(PatchLibrary& lib, const PatchBody& body, const PatchPlace& place,
               const std::string& name, const LibraryMaking& how, std::string& error) {
    std::optional<PatchId> first, second, origin;
    if (!lib.lookup(genes(how.first), first, error)) return false;
    if (how.how == LibraryMaking::morph && !lib.lookup(genes(how.second), second, error))
        return false;
    if (!first && how.first_made && !lib.lookup(genes(how.origin), origin, error)) return false;
    if (!lib.begin(error)) return false;
    bool ok = true;
    if (!first && origin) {
        // The morph's start, kept as what it is: a variation of the patch it came from.
        PatchLibrary::Added start;
        ok = lib.add_made(genes(how.first), name + " start",
                          PatchLineage{PatchLineage::variation, *origin}, start, error);
        first = start.id;
    }
    PatchLibrary::Added added;
    // A name the owner typed (F10's) is the owner's.
    ok = ok && lib.add(body, place, name, true, added, error);
    if (ok && first && (how.how != LibraryMaking::morph || second)) {
        PatchLineage l;
        l.how = how.how == LibraryMaking::morph ? PatchLineage::morph : PatchLineage::variation;
        l.first = *first;
        l.second = second.value_or(0);
        l.step = how.step;
        l.steps = how.steps;
        ok = lib.set_lineage(added.id, l, error);
    }
    if (!ok) {
        lib.rollback();
        return false;
    }
    return lib.commit(error);
}

} // namespace

bool LibraryPort::add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                      const std::string& name, std::string& error) {
    if (!usable(error)) return false;
    // A name the owner typed (F10's, or a patch file's F9 loads) is the owner's.
    return change(
        [b = genes(body), place = place_of(where), name = utf8_of(name)](PatchLibrary& lib,
                                                                         std::string& e) {
            PatchLibrary::Added added;
            return lib.add(b, place, name, true, added, e);
        },
        {}, error);
}

bool LibraryPort::add_made(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                           const std::string& name, const LibraryMaking& how, std::string& error) {
    if (!usable(error)) return false;
    return change(
        [b = genes(body), place = place_of(where), name = utf8_of(name),
         how](PatchLibrary& lib, std::string& e) { return keep_made(lib, b, place, name, how, e); },
        {}, error);
}

namespace {

std::string joined(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& t : tags)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

LibraryEntry LibraryPort::entry_of(const LibraryPatch& p) {
    LibraryEntry e;
    e.id = p.id;
    e.name = pc_text_of(p.name);
    e.tags = pc_text_of(joined(p.tags));
    e.note = pc_text_of(p.note);
    e.favourite = p.favourite;
    std::copy(p.body.begin(), p.body.end(), e.body);
    if (p.lineage) {
        // The parents by name, as the screen lists them.
        auto name = [this](PatchId id) {
            LibraryPatch parent;
            std::string ignored;
            return id > 0 && library_->get(id, parent, ignored) ? parent.name : std::string("?");
        };
        const PatchLineage& l = *p.lineage;
        std::string made;
        switch (l.how) {
        case PatchLineage::variation:
            made = "variation of " + name(l.first);
            break;
        case PatchLineage::morph:
            made = "morph " + name(l.first) + " -> " + name(l.second) + ", step " +
                   std::to_string(l.step) + " of " + std::to_string(l.steps);
            break;
        case PatchLineage::cross:
            made = "cross of " + name(l.first) + " and " + name(l.second);
            break;
        }
        e.made = pc_text_of(made);
    }
    return e;
}

bool LibraryPort::find(const LibraryPage& page, std::vector<LibraryEntry>& out,
                       std::string& error) {
    if (!usable(error)) return false;
    // What is asked is taken before the library is read: a change made
    // meanwhile is then in what is read, never lost between the two.
    const Asked asked = asked_now();
    PatchQuery q;
    std::istringstream in(utf8_of(page.words));
    for (std::string w; in >> w;)
        q.words.push_back(w);
    // A patch asked to go is still in the library until the writer takes it:
    // read as many more, so that the page is full without them.
    const std::size_t limit = std::size_t(std::max(1, page.limit));
    q.limit = int(limit + asked.deleting.size());
    if (page.like > 0) {
        LibraryPatch like;
        if (!library_->get(page.like, like, error)) return false;
        q.like = like.body;
        q.offset = std::max(0, page.offset);
    } else {
        q.after = page.after;
        q.before = page.before;
    }
    std::vector<LibraryPatch> found;
    if (!library_->find(q, found, error)) return false;
    out.clear();
    for (const LibraryPatch& p : found) {
        if (asked.deleting.count(p.id)) continue; // asked to go: no longer shown
        if (out.size() == limit) break;
        out.push_back(entry_of(p));
        if (q.like) out.back().distance = patch_distance(*q.like, p.body);
        apply_pending(asked, out.back());
    }
    return true;
}

bool LibraryPort::get(LibraryId id, LibraryEntry& out, std::string& error) {
    if (!usable(error)) return false;
    const Asked asked = asked_now();
    if (asked.deleting.count(id)) {
        error = "no patch " + std::to_string(id) + " in the library";
        return false;
    }
    LibraryPatch p;
    if (!library_->get(id, p, error)) return false;
    out = entry_of(p);
    apply_pending(asked, out);
    return true;
}

LibraryPort::Asked LibraryPort::asked_now() const {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    return Asked{pending_, deleting_};
}

void LibraryPort::apply_pending(const Asked& asked, LibraryEntry& e) {
    auto it = asked.pending.find(e.id);
    if (it == asked.pending.end()) return;
    const Pending& p = it->second;
    if (p.asked[NAME]) e.name = pc_text_of(p.text[NAME]);
    if (p.asked[TAGS]) e.tags = pc_text_of(p.text[TAGS]);
    if (p.asked[NOTE]) e.note = pc_text_of(p.text[NOTE]);
    if (p.favourite >= 0) e.favourite = p.favourite == 1;
}

void LibraryPort::settle(LibraryId id, std::uint64_t asked, Field field) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    Pending& p = it->second;
    // Unless asked for again since.
    if (p.asked[field] == asked) {
        p.asked[field] = 0;
        if (field == FAVOURITE) p.favourite = -1;
    }
    for (std::uint64_t a : p.asked)
        if (a) return;
    pending_.erase(it);
}

bool LibraryPort::pending_text(LibraryId id, Field field, std::string& out) const {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end() || !it->second.asked[field]) return false;
    out = it->second.text[field];
    return true;
}

std::uint64_t LibraryPort::ask_text(LibraryId id, Field field, const std::string& utf8) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    const std::uint64_t asked = ++asked_;
    pending_[id].asked[field] = asked;
    pending_[id].text[field] = utf8;
    return asked;
}

// The library's text of the patch as it will be once what was asked is
// made, edited on the PC into `edited`: the characters the PC cannot show
// kept where the owner did not change them.
bool LibraryPort::edited_text(LibraryId id, Field field, const std::string& edited,
                              std::string& out, std::string& error) {
    std::string was;
    if (!pending_text(id, field, was)) {
        LibraryPatch p;
        if (!library_->get(id, p, error)) return false;
        was = field == NAME ? p.name : field == TAGS ? joined(p.tags) : p.note;
    }
    out = keep_unchanged(was, edited);
    return true;
}

bool LibraryPort::set_name(LibraryId id, const std::string& name, std::string& error) {
    if (!usable(error)) return false;
    std::string utf8;
    if (!edited_text(id, NAME, name, utf8, error)) return false;
    if (utf8.empty()) {
        error = "a name is 1 to 64 characters";
        return false;
    }
    const std::uint64_t asked = ask_text(id, NAME, utf8);
    return change(
        [id, utf8](PatchLibrary& lib, std::string& e) { return lib.set_name(id, utf8, e); },
        [this, id, asked](bool) { settle(id, asked, NAME); }, error);
}

bool LibraryPort::set_favourite(LibraryId id, bool on, std::string& error) {
    if (!usable(error)) return false;
    std::uint64_t asked;
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = ++asked_;
        pending_[id].asked[FAVOURITE] = asked;
        pending_[id].favourite = on ? 1 : 0;
    }
    return change(
        [id, on](PatchLibrary& lib, std::string& e) { return lib.set_favourite(id, on, e); },
        [this, id, asked](bool) { settle(id, asked, FAVOURITE); }, error);
}

bool LibraryPort::set_tags(LibraryId id, const std::string& tags, std::string& error) {
    if (!usable(error)) return false;
    std::string utf8;
    if (!edited_text(id, TAGS, tags, utf8, error)) return false;
    const std::vector<std::string> now = split_words(utf8);
    const std::uint64_t asked = ask_text(id, TAGS, joined(now));
    // The patch's tags become `now`: those it has and `now` lacks go, in one change.
    return change(
        [id, now](PatchLibrary& lib, std::string& e) {
            LibraryPatch p;
            if (!lib.get(id, p, e)) return false;
            std::vector<std::string> gone;
            for (const std::string& t : p.tags)
                if (std::find(now.begin(), now.end(), t) == now.end()) gone.push_back(t);
            if (!lib.begin(e)) return false;
            if ((!gone.empty() && !lib.remove_tags(id, gone, e)) ||
                (!now.empty() && !lib.add_tags(id, now, e)) || !lib.commit(e)) {
                lib.rollback();
                return false;
            }
            return true;
        },
        [this, id, asked](bool) { settle(id, asked, TAGS); }, error);
}

bool LibraryPort::set_note(LibraryId id, const std::string& note, std::string& error) {
    if (!usable(error)) return false;
    std::string utf8;
    if (!edited_text(id, NOTE, note, utf8, error)) return false;
    const std::uint64_t asked = ask_text(id, NOTE, utf8);
    return change(
        [id, utf8](PatchLibrary& lib, std::string& e) { return lib.set_note(id, utf8, e); },
        [this, id, asked](bool) { settle(id, asked, NOTE); }, error);
}

std::string LibraryPort::bank_named(const std::string& pc) {
    std::vector<LibraryBank> kept;
    std::string ignored;
    if (library_ && library_->banks(kept, ignored))
        for (const LibraryBank& b : kept)
            if (pc_text_of(b.name) == pc) return b.name;
    return utf8_of(pc);
}

bool LibraryPort::banks(std::vector<LibraryBankEntry>& out, std::string& error) {
    std::map<std::string, int> asked; // taken before the library is read, as find() does
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = new_banks_;
    }
    std::vector<LibraryBank> all;
    if (!usable(error) || !library_->banks(all, error)) return false;
    out.clear();
    for (const LibraryBank& b : all)
        out.push_back(LibraryBankEntry{pc_text_of(b.name), b.count});
    for (const auto& [name, count] : asked) {
        const std::string text = pc_text_of(name);
        const bool listed = std::any_of(
            out.begin(), out.end(), [&text](const LibraryBankEntry& b) { return b.name == text; });
        if (!listed) out.push_back(LibraryBankEntry{text, 0});
    }
    return true;
}

bool LibraryPort::bank_new(const std::string& name, std::string& error) {
    if (!usable(error)) return false;
    const std::string utf8 = utf8_of(name);
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        ++new_banks_[utf8];
    }
    return change([utf8](PatchLibrary& lib, std::string& e) { return lib.bank_new(utf8, e); },
                  [this, utf8](bool) {
                      std::lock_guard<std::mutex> lock(pending_mutex_);
                      if (--new_banks_[utf8] == 0) new_banks_.erase(utf8);
                  },
                  error);
}

bool LibraryPort::bank_slot(const std::string& bank, int slot, LibraryId& out, std::string& error) {
    if (!usable(error)) return false;
    if (slot < 0 || slot >= BANK_SLOTS) {
        error = "no slot " + std::to_string(slot);
        return false;
    }
    const std::string name = bank_named(bank);
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        auto put = puts_.find({name, slot});
        if (put != puts_.end()) {
            out = put->second.id;
            return true;
        }
        if (new_banks_.count(name)) { // made a moment ago: empty still
            out = 0;
            return true;
        }
    }
    LibraryBank info;
    BankSlots slots;
    if (!library_->bank(name, info, slots, error)) return false;
    out = slots[std::size_t(slot)].value_or(0);
    return true;
}

bool LibraryPort::bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) {
    if (!usable(error)) return false;
    const std::string name = bank_named(bank);
    std::uint64_t asked;
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = ++asked_;
        puts_[{name, slot}] = Put{id, asked};
    }
    return change([name, slot, id](PatchLibrary& lib,
                                   std::string& e) { return lib.bank_put(name, slot, id, e); },
                  [this, name, slot, asked](bool) {
                      std::lock_guard<std::mutex> lock(pending_mutex_);
                      auto it = puts_.find({name, slot});
                      if (it != puts_.end() && it->second.asked == asked) puts_.erase(it);
                  },
                  error);
}

bool LibraryPort::banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out,
                                std::string& error) {
    std::map<std::pair<std::string, int>, Put> asked; // taken before the library is read
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = puts_;
    }
    std::vector<PatchLibrary::BankPlace> held;
    if (!usable(error) || !library_->banks_holding(id, held, error)) return false;
    out.clear();
    for (const PatchLibrary::BankPlace& b : held)
        out.push_back(LibraryBankSlot{pc_text_of(b.bank), b.slot});
    for (const auto& [where, put] : asked) {
        const LibraryBankSlot asked_slot{pc_text_of(where.first), where.second};
        const bool listed =
            std::any_of(out.begin(), out.end(), [&asked_slot](const LibraryBankSlot& b) {
                return b.bank == asked_slot.bank && b.slot == asked_slot.slot;
            });
        if (put.id == id && !listed) out.push_back(asked_slot);
    }
    return true;
}

bool LibraryPort::remove(LibraryId id, bool from_banks, std::string& error) {
    if (!usable(error)) return false;
    std::vector<LibraryBankSlot> held;
    if (!from_banks) { // refused at once, as the library would refuse it
        if (!banks_holding(id, held, error)) return false;
        if (!held.empty()) {
            error = "patch " + std::to_string(id) + " stands in bank " + held.front().bank;
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        deleting_.insert(id);
    }
    return change([id, from_banks](PatchLibrary& lib,
                                   std::string& e) { return lib.remove(id, from_banks, e); },
                  [this, id](bool) {
                      std::lock_guard<std::mutex> lock(pending_mutex_);
                      deleting_.erase(id);
                  },
                  error);
}

} // namespace tw
