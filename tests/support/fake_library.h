// A patch library for tests, in memory, behind the PC's library port:
// every patch kept in the order it came, words found in names and tags
// without regard to case, every call recorded, and failures on demand.
#pragma once

#include "pc/patch_library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {

using Body = std::array<std::uint8_t, LIB_BODY_SIZE>;

class FakeLibrary : public PatchLibraryPort {
  public:
    struct Added {
        Body body;
        LibrarySource where;
        std::string name;
    };
    std::vector<LibraryEntry> patches; // by id - 1
    std::vector<Added> added;          // every add(), in order
    std::vector<LibraryPage> asked;    // every find(), in order
    bool fail_writes = false;          // add, set_name and set_favourite refuse
    bool fail_reads = false;           // find and get refuse
    std::string failure = "disk I/O error";

    // A patch put in directly, as if imported before; returns its id.
    LibraryId put(const std::string& name, const std::string& tags = "", bool favourite = false,
                  std::uint8_t fill = 0) {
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
        added.push_back(a);
        for (LibraryEntry& p : patches)
            if (std::equal(body, body + LIB_BODY_SIZE, p.body)) {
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

    bool find(const LibraryPage& page, std::vector<LibraryEntry>& out,
              std::string& error) override {
        asked.push_back(page);
        if (fail_reads) return refuse(error);
        std::vector<std::string> want;
        std::istringstream in(page.words);
        for (std::string w; in >> w;)
            want.push_back(lower(w));
        std::vector<LibraryEntry> found;
        for (const LibraryEntry& p : patches) {
            const std::string hay = lower(p.name + " " + p.tags);
            bool all = true;
            for (const std::string& w : want)
                all = all && hay.find(w) != std::string::npos;
            if (!all) continue;
            if (page.before > 0 ? p.id < page.before : p.id > page.after) found.push_back(p);
        }
        std::size_t n = std::min(found.size(), std::size_t(page.limit));
        if (page.before > 0)
            out.assign(found.end() - long(n), found.end());
        else
            out.assign(found.begin(), found.begin() + long(n));
        return true;
    }

    bool get(LibraryId id, LibraryEntry& out, std::string& error) override {
        if (fail_reads) return refuse(error);
        if (id < 1 || id > LibraryId(patches.size())) {
            error = "no patch " + std::to_string(id);
            return false;
        }
        out = patches[std::size_t(id - 1)];
        return true;
    }

    bool set_name(LibraryId id, const std::string& name, std::string& error) override {
        if (fail_writes) return refuse(error);
        if (!exists(id, error)) return false;
        patches[std::size_t(id - 1)].name = name;
        return true;
    }

    bool set_favourite(LibraryId id, bool on, std::string& error) override {
        if (fail_writes) return refuse(error);
        if (!exists(id, error)) return false;
        patches[std::size_t(id - 1)].favourite = on;
        return true;
    }

  private:
    bool refuse(std::string& error) const {
        error = failure;
        return false;
    }
    bool exists(LibraryId id, std::string& error) const {
        if (id >= 1 && id <= LibraryId(patches.size())) return true;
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
