#include "voice/render.h"

#include "voice/voice.h"

#include <algorithm>
#include <cmath>

namespace tw::voice {

namespace {

constexpr int CHUNK =
    1024; // frames rendered at a time; fixed, so that the end is the same every time

} // namespace

std::vector<float> render_phrase(const std::uint8_t body[18], const Phrase& phrase, double seconds,
                                 int rate) {
    Synth synth(rate);
    synth.set_patch(body);
    for (int note : phrase.notes)
        synth.note_on(note, 100);
    const long hold = std::lround(phrase.hold_ms / 1000.0 * rate);
    const long fixed = seconds > 0.0 ? std::lround(seconds * rate) : -1;
    const long limit = fixed >= 0 ? fixed : hold + std::lround(MAX_TAIL_S * rate);
    std::vector<float> out;
    float left[CHUNK], right[CHUNK];
    for (long done = 0; done < limit;) {
        if (done == hold) synth.all_notes_off();
        if (fixed < 0 && done > hold && synth.silent()) break;
        // Up to the hold's end, then on from there.
        const long until = done < hold ? std::min(hold, limit) : limit;
        const int n = int(std::min<long>(CHUNK, until - done));
        synth.render(left, right, n);
        for (int i = 0; i < n; ++i) {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
        done += n;
    }
    return out;
}

} // namespace tw::voice
