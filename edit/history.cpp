/*
 * Undo and redo only move `done` along the list; a push first cuts the list there.
 */
#include "edit/history.h"

namespace tw {

void History::clear() {
    edits.clear();
    done = 0;
}

void History::push(const Edit& e) {
    edits.resize(done);
    edits.push_back(e);
    if (edits.size() > limit) edits.pop_front();
    // Read after the pop: at the limit it stays 4096, not 4097.
    done = edits.size();
}

bool History::undo(Edit& e) {
    if (done == 0) return false;
    e = edits[--done];
    return true;
}

bool History::redo(Edit& e) {
    if (done == edits.size()) return false;
    e = edits[done++];
    return true;
}

bool History::next_joined() const {
    return done < edits.size() && edits[done].joined;
}

} // namespace tw
