#include "edit/breed_keys.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/editing.h"
#include "edit/rows.h"
#include "midi/messages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace tw {

namespace {

struct Breeding {
    VaryAmount amount = vary_amount(VarySize::small);
    int size = 0; // the VarySize Ctrl+F8 last chose; -1: --vary-amount's number
    std::optional<BreedRandom> random; // seeded from the time at the first variation
    std::optional<Genes> target;       // the library screen's second patch
    // The morph walk: from `from` toward `to`, `step` sixteenths on. It
    // begins again when the shown patch is no longer where it left it.
    bool walking = false;
    Genes from{}, to{};
    int step = 0;
    // Made by the walk: a variation of the base, or the morph's step.
    LibraryMaking::How how = LibraryMaking::none;
};

Breeding breeding;

// The record's parameters as they would be sent: what the walks work on.
Genes shown() {
    Genes g{};
    for (int pp = 0; pp < BREED_BODY_SIZE; ++pp)
        g[std::size_t(pp)] = sendablevalue(pp);
    return g;
}

Genes base_genes() {
    Genes g{};
    for (int k = 0; k < SLIDER_COUNT; ++k)
        g[std::size_t(k)] = std::min<std::uint8_t>(editing.base[REC_SLIDERS + k], 127);
    g[BREED_SW1] = editing.base[REC_SW1] & 0x7F;
    g[BREED_SW2] = editing.base[REC_SW2] & 0x7F;
    return g;
}

// The shown patch made `to`: each parameter that differs changed as an
// editing key changes it, in parameter order, one edit for F12.
void edit_to(const Genes& to) {
    const Genes now = shown();
    bool joined = false;
    for (int pp = 0; pp < BREED_BODY_SIZE; ++pp) {
        const std::uint8_t v = to[std::size_t(pp)] & 0x7F;
        if (v == now[std::size_t(pp)]) continue;
        keepedit(pp, v, joined);
        joined = true;
    }
}

// The step of the walk the patch `g` is, nearest the last first; -1 for none.
int walk_step(const Genes& g) {
    for (int d = 0; d <= MORPH_STEPS; ++d)
        for (int k : {breeding.step - d, breeding.step + d})
            if (k >= 0 && k <= MORPH_STEPS &&
                morph(breeding.from, breeding.to, k, MORPH_STEPS) == g)
                return k;
    return -1;
}

void copy_body(std::uint8_t out[LIB_BODY_SIZE], const Genes& g) {
    std::copy(g.begin(), g.end(), out);
}

} // namespace

void varykey() {
    back_to_edited();
    // Other variations each run, as F8's random patches are.
    if (!breeding.random)
        breeding.random.emplace(std::uint64_t(std::time(nullptr)) * 1000 + std::uint64_t(millis()));
    edit_to(vary(shown(), breeding.amount, *breeding.random));
    breeding.how = LibraryMaking::variation;
    breeding.walking = false;
    tell_sounding();
}

void varyamountkey() {
    breeding.size = (breeding.size + 1) % VARY_SIZES;
    breeding.amount = vary_amount(VarySize(breeding.size));
    char tag[16];
    std::snprintf(tag, sizeof tag, "VARY %s", vary_size_name(VarySize(breeding.size)));
    for (char* p = tag; *p; ++p)
        *p = char(toupper(*p));
    showtag(tag);
}

void morphkey(int way) {
    back_to_edited();
    const Genes to = breeding.target ? *breeding.target : base_genes();
    const Genes now = shown();
    // On from the step the shown patch is (F12 may have taken it a step
    // back); from the shown patch when it is on no step of this walk.
    const int at = breeding.walking && breeding.to == to ? walk_step(now) : -1;
    if (at < 0) {
        breeding.walking = true;
        breeding.from = now;
        breeding.to = to;
        breeding.step = 0;
    } else {
        breeding.step = at;
    }
    const int step = std::clamp(breeding.step + way, 0, MORPH_STEPS);
    if (step == breeding.step || breeding.from == breeding.to) return;
    breeding.step = step;
    edit_to(morph(breeding.from, breeding.to, step, MORPH_STEPS));
    breeding.how = LibraryMaking::morph;
    char tag[16];
    std::snprintf(tag, sizeof tag, "MORPH %d/%d", step, MORPH_STEPS);
    showtag(tag);
}

void set_vary_amount(const VaryAmount& amount) {
    breeding.amount = amount;
    breeding.size = -1;
    for (int k = 0; k < VARY_SIZES; ++k) {
        const VaryAmount named = vary_amount(VarySize(k));
        if (named.reach == amount.reach && named.sliders == amount.sliders) breeding.size = k;
    }
}

void set_morph_target(const std::uint8_t body[LIB_BODY_SIZE], const std::string&) {
    Genes g{};
    for (int k = 0; k < BREED_BODY_SIZE; ++k)
        g[std::size_t(k)] =
            std::uint8_t(k < SLIDER_COUNT ? std::min<std::uint8_t>(body[k], 127) : body[k] & 0x7F);
    breeding.target = g;
}

LibraryMaking shown_making() {
    LibraryMaking m;
    if (editing.comparing || breeding.how == LibraryMaking::none) return m;
    const Genes now = shown();
    if (now == base_genes()) return m;
    const int step = breeding.walking ? walk_step(now) : -1;
    if (breeding.how == LibraryMaking::morph && step > 0) {
        m.how = LibraryMaking::morph;
        copy_body(m.first, breeding.from);
        copy_body(m.second, breeding.to);
        m.step = step;
        m.steps = MORPH_STEPS;
        // Begun from a patch edited or varied from the one that came in.
        m.first_made = breeding.from != base_genes();
        copy_body(m.origin, base_genes());
        return m;
    }
    // A variation, or a morph's step edited on: made from the patch as it came in.
    m.how = LibraryMaking::variation;
    copy_body(m.first, base_genes());
    return m;
}

void breednewpatch() {
    breeding.walking = false;
    breeding.how = LibraryMaking::none;
}

void breed_reset() {
    breeding = Breeding{};
}

} // namespace tw
