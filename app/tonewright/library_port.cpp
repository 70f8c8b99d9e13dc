// The library port over the patch library: a page of patches by the ids it
// borders on, names and words between code page 437 and UTF-8.
#include "app/tonewright/library_port.h"

#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace tw {

namespace {

// One character set into another, a character at a time so that one the
// target lacks becomes '?' and the rest is kept.
std::string convert(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return text;
    std::string out;
    char buf[16];
    const char* in = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        char* o = buf;
        std::size_t room = sizeof buf;
        std::size_t one = 1; // the bytes of one character of `from`
        if (std::string(from) == "UTF-8") {
            const auto lead = static_cast<unsigned char>(*in);
            one = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (one > left) one = left;
        }
        char* src = const_cast<char*>(in);
        std::size_t n = one;
        if (iconv(cd, &src, &n, &o, &room) == std::size_t(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out.append(buf, std::size_t(o - buf));
        }
        in += one;
        left -= one;
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string pc_text_of(const std::string& utf8) {
    std::string pc = convert("CP437", "UTF-8", utf8);
    for (char& ch : pc)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return pc;
}

std::string utf8_of(const std::string& pc) { return convert("UTF-8", "CP437", pc); }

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
    // A name the owner typed (F10's, or a patch file's F9 loads) is the owner's.
    return change(
        [b, place, name = utf8_of(name)](PatchLibrary& lib, std::string& e) {
            PatchLibrary::Added added;
            return lib.add(b, place, name, true, added, e);
        },
        {}, error);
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
    q.after = page.after;
    q.before = page.before;
    q.limit = std::max(1, page.limit);
    std::vector<LibraryPatch> found;
    if (!library_->find(q, found, error)) return false;
    out.clear();
    for (const LibraryPatch& p : found) {
        out.push_back(entry_of(p));
        apply_pending(out.back());
    }
    return true;
}

bool LibraryPort::get(LibraryId id, LibraryEntry& out, std::string& error) {
    if (!usable(error)) return false;
    LibraryPatch p;
    if (!library_->get(id, p, error)) return false;
    out = entry_of(p);
    apply_pending(out);
    return true;
}

void LibraryPort::apply_pending(LibraryEntry& e) const {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(e.id);
    if (it == pending_.end()) return;
    if (!it->second.name.empty()) e.name = pc_text_of(it->second.name);
    if (it->second.favourite >= 0) e.favourite = it->second.favourite == 1;
}

void LibraryPort::settle(LibraryId id, std::uint64_t asked, bool name) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    // Unless asked for again since.
    if (name && it->second.name_asked == asked) it->second.name.clear();
    if (!name && it->second.favourite_asked == asked) it->second.favourite = -1;
    if (it->second.name.empty() && it->second.favourite < 0) pending_.erase(it);
}

bool LibraryPort::set_name(LibraryId id, const std::string& name, std::string& error) {
    if (!usable(error)) return false;
    const std::string utf8 = utf8_of(name);
    if (utf8.empty()) {
        error = "a name is 1 to 64 characters";
        return false;
    }
    std::uint64_t asked;
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = ++asked_;
        pending_[id].name_asked = asked;
        pending_[id].name = utf8;
    }
    return change([id, utf8](PatchLibrary& lib, std::string& e) { return lib.set_name(id, utf8, e); },
                  [this, id, asked](bool) { settle(id, asked, true); }, error);
}

bool LibraryPort::set_favourite(LibraryId id, bool on, std::string& error) {
    if (!usable(error)) return false;
    std::uint64_t asked;
    {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        asked = ++asked_;
        pending_[id].favourite_asked = asked;
        pending_[id].favourite = on ? 1 : 0;
    }
    return change([id, on](PatchLibrary& lib, std::string& e) { return lib.set_favourite(id, on, e); },
                  [this, id, asked](bool) { settle(id, asked, false); }, error);
}

} // namespace tw
