// Where the patches made here came from: each one's parents and how it was
// made, and the family of a patch through them.
#include "patchlib/library_db.h"

#include <ctime>

namespace tw {

// Turns lineage into words, keeps it in the lineage table and walks it in both directions. A row
// is written in the same change that adds a patch, or later by set_lineage, and an existing row is
// never replaced. A missing parent is NULL in the table and 0 in PatchLineage, which the text
// words as a patch no longer here. Libraries below LINEAGE_VERSION have no such table, so each
// access to it comes after a version check.
std::string lineage_text(const PatchLineage& l) {
    auto id = [](PatchId p) {
        return p > 0 ? std::to_string(p) : std::string("a patch no longer here");
    };
    switch (l.how) {
    case PatchLineage::variation:
        return "variation of " + id(l.first);
    case PatchLineage::morph:
        return "morph " + id(l.first) + " -> " + id(l.second) + ", step " + std::to_string(l.step) +
               " of " + std::to_string(l.steps);
    case PatchLineage::cross:
        return "cross of " + id(l.first) + " and " + id(l.second);
    }
    return "";
}

bool PatchLibrary::Impl::keep_lineage(PatchId id, const PatchLineage& l, std::int64_t now,
                                      std::string& error) {
    if (version < LINEAGE_VERSION) return true; // an older library read as it is keeps none
    // A patch is never kept as its own parent: one made from 12 and stored as 12 gets no row, and
    // the call still succeeds.
    if (id == l.first || id == l.second) return true;
    return run_with(
        *this,
        "INSERT INTO lineage(patch, how, first, second, step, steps, made) "
        "VALUES(?, ?, nullif(?, 0), nullif(?, 0), ?, ?, ?) ON CONFLICT(patch) DO NOTHING",
        error, id, std::int64_t(l.how), l.first, l.second, std::int64_t(l.step),
        std::int64_t(l.steps), now);
}

bool PatchLibrary::Impl::forget_lineage(PatchId id, std::string& error) {
    if (version < LINEAGE_VERSION) return true;
    // The patch's own row goes, but its children keep theirs with that parent nulled: once 7 is
    // deleted, a cross of 7 and 9 still names 9. remove() runs this before deleting the patch row,
    // which these columns reference.
    for (const char* sql :
         {"DELETE FROM lineage WHERE patch = ?", "UPDATE lineage SET first = NULL WHERE first = ?",
          "UPDATE lineage SET second = NULL WHERE second = ?"})
        if (!run_for(*this, sql, id, error)) return false;
    return true;
}

bool PatchLibrary::Impl::read_lineage(PatchId id, std::optional<PatchLineage>& out,
                                      std::string& error) {
    out.reset();
    if (version < LINEAGE_VERSION) return true;
    return read_row(
        *this, Row::if_any,
        "SELECT how, coalesce(first, 0), coalesce(second, 0), step, steps FROM lineage "
        "WHERE patch = ?",
        "reading the library", error,
        [&](const Statement& st) {
            const std::int64_t how = st.integer(0);
            // Leaves `out` empty yet lets the read succeed, so get() still delivers the patch. The
            // test relies on variation and cross being the lowest and highest values.
            if (how < PatchLineage::variation || how > PatchLineage::cross) return; // a newer kind
            out = PatchLineage{PatchLineage::How(how), st.integer(1), st.integer(2),
                               int(st.integer(3)), int(st.integer(4))};
        },
        id);
}

bool PatchLibrary::add_made(const PatchBody& body, const std::string& given_name,
                            const PatchLineage& lineage, Added& out, std::string& error) {
    Impl& d = *impl_;
    const std::int64_t now = std::int64_t(std::time(nullptr));
    const std::string name = cut_name(is_utf8(given_name) ? given_name : std::string("?"));
    return d.change(error, [&] {
        // The order matters: insert_patch fills in out.id, which the lineage row is then keyed by.
        return d.insert_patch(body, name, false, now, out, error) &&
               d.keep_lineage(out.id, lineage, now, error);
    });
}

// Fills in a lineage only where none is kept: a patch that has one keeps it, and the call still
// returns true.
bool PatchLibrary::set_lineage(PatchId id, const PatchLineage& lineage, std::string& error) {
    Impl& d = *impl_;
    LibraryPatch p;
    if (!get(id, p, error)) return false;
    return d.change(error, [&] {
        return d.keep_lineage(id, lineage, std::int64_t(std::time(nullptr)), error);
    });
}

bool PatchLibrary::family(PatchId id, std::vector<PatchId>& ancestors,
                          std::vector<PatchId>& descendants, std::string& error) {
    Impl& d = *impl_;
    ancestors.clear();
    descendants.clear();
    LibraryPatch p;
    // An unknown id is an error here, not a patch with two empty lists.
    if (!get(id, p, error)) return false;
    if (d.version < Impl::LINEAGE_VERSION) return true;
    // Each patch once, at its nearest (UNION drops a patch met again, so a
    // family that loops still ends), the patch itself left out.
    auto into = [](std::vector<PatchId>& ids) {
        return [&ids](const Statement& st) { ids.push_back(st.integer(0)); };
    };
    // UNION compares id and depth together, so a patch reached at two depths makes two rows; the
    // depth bound ends a loop, and GROUP BY with min(depth) leaves one entry. For a cross of 3 and
    // 4 where 4 is a variation of 3, patch 3 is met at depths 1 and 2 and listed once, at 1.
    return read_rows(d,
                     "WITH RECURSIVE up(id, depth) AS (SELECT ?1, 0 UNION "
                     "SELECT p.parent, up.depth + 1 FROM up JOIN (SELECT patch, first AS parent "
                     "FROM lineage UNION ALL "
                     "SELECT patch, second FROM lineage) p ON p.patch = up.id WHERE p.parent IS "
                     "NOT NULL AND up.depth < 10000) "
                     "SELECT id FROM up WHERE id != ?1 GROUP BY id ORDER BY min(depth), id",
                     "reading the library", error, into(ancestors), id) &&
           read_rows(d,
                     "WITH RECURSIVE down(id, depth) AS (SELECT ?1, 0 UNION "
                     "SELECT l.patch, down.depth + 1 FROM down JOIN lineage l ON l.first = "
                     "down.id OR l.second = down.id "
                     "WHERE down.depth < 10000) "
                     "SELECT id FROM down WHERE id != ?1 GROUP BY id ORDER BY min(depth), id",
                     "reading the library", error, into(descendants), id);
}

} // namespace tw
