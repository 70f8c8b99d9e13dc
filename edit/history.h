// The edits made from the keyboard since the last whole patch, for undo and
// redo: each one a parameter number with its value before and after.
#pragma once

#include <cstdint>
#include <deque>

namespace tw {

struct Edit {
    int pp;
    std::uint8_t before;
    std::uint8_t after;
    bool joined = false; // one key's edit with the one before: undone and redone together
};

struct History {
    static constexpr std::size_t limit = 4096; // the oldest edits are forgotten beyond it
    std::deque<Edit> edits;
    std::size_t done = 0; // edits[0..done) are in effect, the rest can be redone

    void clear();
    void push(const Edit& e); // a new edit; what could be redone is gone
    bool undo(Edit& e);       // false when nothing is left to undo
    bool redo(Edit& e);       // false when nothing is left to redo
    bool next_joined() const; // the edit redo would give next is joined to the one before
};

} // namespace tw
