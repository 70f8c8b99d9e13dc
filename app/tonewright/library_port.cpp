// The library port over the patch library: a page of patches by the ids it
// borders on, names and words between code page 437 and UTF-8.
#include "app/tonewright/library_port.h"

#include "pc/code_page.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace tw {

namespace {

// The code points of UTF-8 text; a byte that begins no whole sequence is
// taken as a character the PC lacks (U+FFFD).
std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t k = 0; k < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[k]);
        const int n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                    : (lead & 0xF8) == 0xF0 ? 4 : 0;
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

LibraryPort::LibraryPort(const std::string& path) {
    library_ = PatchLibrary::open(path, PatchLibrary::Access::read_write, open_error_);
}

bool LibraryPort::usable(std::string& error) const {
    if (library_) return true;
    error = open_error_;
    return false;
}

bool LibraryPort::add(const std::uint8_t body[LIB_BODY_SIZE], const LibrarySource& where,
                      const std::string& name, std::string& error) {
    if (!usable(error)) return false;
    PatchBody b{};
    std::copy(body, body + LIB_BODY_SIZE, b.begin());
    PatchPlace place;
    place.kind = PatchPlace::at_offset;
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(where.file, ec);
    place.file = ec ? where.file : file.lexically_normal().string();
    place.offset = where.offset;
    PatchLibrary::Added added;
    // A name the owner typed (F10's, or a patch file's F9 loads) is the owner's.
    return library_->add(b, place, utf8_of(name), true, added, error);
}

namespace {

LibraryEntry entry_of(const LibraryPatch& p) {
    LibraryEntry e;
    e.id = p.id;
    e.name = pc_text_of(p.name);
    std::string tags;
    for (const std::string& t : p.tags)
        tags += (tags.empty() ? "" : " ") + t;
    e.tags = pc_text_of(tags);
    e.note = pc_text_of(p.note);
    e.favourite = p.favourite;
    std::copy(p.body.begin(), p.body.end(), e.body);
    return e;
}

} // namespace

bool LibraryPort::find(const LibraryPage& page, std::vector<LibraryEntry>& out,
                       std::string& error) {
    if (!usable(error)) return false;
    PatchQuery q;
    std::istringstream in(utf8_of(page.words));
    for (std::string w; in >> w;)
        q.words.push_back(w);
    q.limit = std::max(1, page.limit);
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
        out.push_back(entry_of(p));
        if (q.like) out.back().distance = patch_distance(*q.like, p.body);
    }
    return true;
}

bool LibraryPort::get(LibraryId id, LibraryEntry& out, std::string& error) {
    if (!usable(error)) return false;
    LibraryPatch p;
    if (!library_->get(id, p, error)) return false;
    out = entry_of(p);
    return true;
}

bool LibraryPort::set_name(LibraryId id, const std::string& name, std::string& error) {
    LibraryPatch p;
    return usable(error) && library_->get(id, p, error) &&
           library_->set_name(id, keep_unchanged(p.name, name), error);
}

namespace {

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

bool LibraryPort::set_tags(LibraryId id, const std::string& tags, std::string& error) {
    LibraryPatch p;
    if (!usable(error) || !library_->get(id, p, error)) return false;
    std::string was;
    for (const std::string& t : p.tags)
        was += (was.empty() ? "" : " ") + t;
    const std::vector<std::string> now = split_words(keep_unchanged(was, tags));
    std::vector<std::string> gone;
    for (const std::string& t : p.tags)
        if (std::find(now.begin(), now.end(), t) == now.end()) gone.push_back(t);
    if (!library_->begin(error)) return false;
    if ((!gone.empty() && !library_->remove_tags(id, gone, error)) ||
        (!now.empty() && !library_->add_tags(id, now, error)) || !library_->commit(error)) {
        library_->rollback();
        return false;
    }
    return true;
}

bool LibraryPort::set_note(LibraryId id, const std::string& note, std::string& error) {
    LibraryPatch p;
    return usable(error) && library_->get(id, p, error) &&
           library_->set_note(id, keep_unchanged(p.note, note), error);
}

std::string LibraryPort::bank_named(const std::string& pc) {
    std::vector<LibraryBank> all;
    std::string ignored;
    if (library_ && library_->banks(all, ignored))
        for (const LibraryBank& b : all)
            if (pc_text_of(b.name) == pc) return b.name;
    return utf8_of(pc);
}

bool LibraryPort::banks(std::vector<LibraryBankEntry>& out, std::string& error) {
    std::vector<LibraryBank> all;
    if (!usable(error) || !library_->banks(all, error)) return false;
    out.clear();
    for (const LibraryBank& b : all)
        out.push_back(LibraryBankEntry{pc_text_of(b.name), b.count});
    return true;
}

bool LibraryPort::bank_new(const std::string& name, std::string& error) {
    return usable(error) && library_->bank_new(utf8_of(name), error);
}

bool LibraryPort::bank_slot(const std::string& bank, int slot, LibraryId& out, std::string& error) {
    LibraryBank info;
    BankSlots slots;
    if (!usable(error) || !library_->bank(bank_named(bank), info, slots, error)) return false;
    if (slot < 0 || slot >= BANK_SLOTS) {
        error = "no slot " + std::to_string(slot);
        return false;
    }
    out = slots[std::size_t(slot)].value_or(0);
    return true;
}

bool LibraryPort::bank_put(const std::string& bank, int slot, LibraryId id, std::string& error) {
    return usable(error) && library_->bank_put(bank_named(bank), slot, id, error);
}

bool LibraryPort::banks_holding(LibraryId id, std::vector<LibraryBankSlot>& out, std::string& error) {
    std::vector<PatchLibrary::BankPlace> held;
    if (!usable(error) || !library_->banks_holding(id, held, error)) return false;
    out.clear();
    for (const PatchLibrary::BankPlace& b : held)
        out.push_back(LibraryBankSlot{pc_text_of(b.bank), b.slot});
    return true;
}

bool LibraryPort::remove(LibraryId id, bool from_banks, std::string& error) {
    return usable(error) && library_->remove(id, from_banks, error);
}

bool LibraryPort::set_favourite(LibraryId id, bool on, std::string& error) {
    return usable(error) && library_->set_favourite(id, on, error);
}

} // namespace tw
