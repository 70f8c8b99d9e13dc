// Naming, tagging and marking patches.
#include "patchlib/library_db.h"
#include "patchlib/patch_text.h"

#include <algorithm>

namespace tw {

namespace {

// The patch `id` exists; else `error` names it.
bool known(PatchLibrary& lib, PatchId id, std::string& error) {
    // An UPDATE that matches no row still counts as done, so the editing methods call this first
    // to report an unknown id.
    LibraryPatch p;
    return lib.get(id, p, error);
}

// The words row's tags column follows the tag rows.
bool refresh_tag_words(PatchLibrary::Impl& d, PatchId id, std::string& error) {
    return run_for(d,
                   "UPDATE words SET tags = (SELECT coalesce(group_concat(tag, ' '), '') FROM "
                   "(SELECT tag FROM tag WHERE patch = ?1 ORDER BY tag)) WHERE rowid = ?1",
                   id, error);
}

// A text of the patch and its copy in the words index, both set to `text`.
bool set_text(PatchLibrary::Impl& d, const char* patch_sql, const char* words_sql, PatchId id,
              const std::string& text, std::string& error) {
    return run_with(d, patch_sql, error, text, id) && run_with(d, words_sql, error, text, id);
}

// A patch's name or tag (`what`): 1 to 64 characters of UTF-8 text, no control characters.
bool good_text(const std::string& t, const char* what, std::string& error) {
    if (t.empty() || !is_utf8(t) || cut_name(t) != t) {
        error = "\"" + shown(t) + "\": a " + what + " is 1 to 64 characters of UTF-8 text";
        return false;
    }
    if (has_control(t)) {
        error = "\"" + shown(t) + "\": a " + what +
                " holds no control characters (line ends, tabs, ESC ...)";
        return false;
    }
    return true;
}

} // namespace

bool PatchLibrary::set_name(PatchId id, const std::string& name, std::string& error) {
    if (!good_text(name, "name", error)) return false;
    Impl& d = *impl_;
    return d.change(error, [&] {
        return known(*this, id, error) &&
               set_text(d, "UPDATE patch SET name = ?, name_given = 1 WHERE id = ?",
                        "UPDATE words SET name = ? WHERE rowid = ?", id, name, error);
    });
}

namespace {

// A tag is one tag whatever its case: `pick` gets the patch's tags and the
// ones given and returns those to run `sql` (patch, tag) on, as the patch
// spells them; then its words are brought up to date. Adding and removing
// differ only in `pick` and the statement. The library's inner state is
// passed as it is (its type is the library's own).
template <class Inner, class Pick>
bool change_tags(PatchLibrary& lib, Inner& d, PatchId id, Pick pick, const char* sql,
                 std::vector<std::string>* changed, std::string& error) {
    return d.change(error, [&] {
        LibraryPatch p;
        if (!lib.get(id, p, error)) return false;
        const std::vector<std::string> tags = pick(p.tags);
        for (const std::string& t : tags)
            if (!run_with(d, sql, error, id, t)) return false;
        if (changed) *changed = tags;
        return refresh_tag_words(d, id, error);
    });
}

// The tag of `tags` that is `t` whatever its case, if there is one.
const std::string* same_tag(const std::vector<std::string>& tags, const std::string& t) {
    const std::string f = fold_case(t);
    for (const std::string& have : tags)
        if (fold_case(have) == f) return &have;
    return nullptr;
}

} // namespace

bool PatchLibrary::add_tags(PatchId id, const std::vector<std::string>& tags,
                            std::vector<std::string>* added, std::string& error) {
    for (const std::string& t : tags)
        if (!good_text(t, "tag", error)) return false;
    // The first spelling stays: the patch's own, else the first given.
    auto pick = [&](const std::vector<std::string>& have) {
        std::vector<std::string> out;
        for (const std::string& t : tags)
            if (!same_tag(have, t) && !same_tag(out, t)) out.push_back(t);
        return out;
    };
    return change_tags(*this, *impl_, id, pick,
                       "INSERT OR IGNORE INTO tag(patch, tag) VALUES(?, ?)", added, error);
}

bool PatchLibrary::remove_tags(PatchId id, const std::vector<std::string>& tags,
                               std::vector<std::string>* removed, std::string& error) {
    // Every spelling the patch has of each tag given (a library may hold two
    // from before tags were one whatever their case).
    auto pick = [&](const std::vector<std::string>& have) {
        std::vector<std::string> out;
        for (const std::string& h : have)
            if (same_tag(tags, h)) out.push_back(h);
        return out;
    };
    return change_tags(*this, *impl_, id, pick, "DELETE FROM tag WHERE patch = ? AND tag = ?",
                       removed, error);
}

bool PatchLibrary::set_favourite(PatchId id, bool favourite, std::string& error) {
    Impl& d = *impl_;
    return d.change(error, [&] {
        return known(*this, id, error) && run_with(d, "UPDATE patch SET favourite = ? WHERE id = ?",
                                                   error, favourite ? 1 : 0, id);
    });
}

bool PatchLibrary::set_note(PatchId id, const std::string& note, std::string& error) {
    if (!is_utf8(note)) {
        error = "a note is UTF-8 text";
        return false;
    }
    Impl& d = *impl_;
    return d.change(error, [&] {
        return known(*this, id, error) &&
               set_text(d, "UPDATE patch SET note = ? WHERE id = ?",
                        "UPDATE words SET note = ? WHERE rowid = ?", id, note, error);
    });
}

} // namespace tw
