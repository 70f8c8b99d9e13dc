// SDL's key and text events into the PC's keyboard buffer, event by event
// (characters that the test server's keymap lacks cannot be typed with
// xdotool into a window, so the text of such a key is handed in here).
#include "host/window/sdl_keys.h"
#include "pc/keyboard.h"
#include "tests/support/pc_reset.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace tw {
namespace {

SDL_Event key_down(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

const struct {
    const char* what;
    std::deque<SDL_Event> events; // as SDL reports a key: its press, then its text
    std::deque<std::uint8_t> codes;
} event_cases[] = {
    {"a letter arrives as its text", {key_down('a', 0), text("a")}, {'a'}},
    {"e acute, in code page 437", {key_down(0xE9, 0), text("\u00e9")}, {130}},
    {"a character the PC has no code for", {key_down(0x20AC, 0), text("\u20ac")}, {}},
    {"Ctrl+a gives 1 and its text is no character typed",
     {key_down('a', KMOD_LCTRL), text("a")},
     {1}},
    {"Ctrl+[ gives ESC's 27", {key_down('[', KMOD_RCTRL)}, {27}},
    {"after a Ctrl key, text counts again",
     {key_down('a', KMOD_LCTRL), key_down('b', 0), text("b")},
     {1, 'b'}},
};

TEST(SdlKeys, KeyAndTextEventsGiveTheirPcCodes) {
    for (const auto& t : event_cases) {
        SCOPED_TRACE(t.what);
        test::switch_on();
        SdlKeys keys;
        for (const SDL_Event& e : t.events)
            keys.handle(e, test::pc().keyboard);
        EXPECT_EQ(test::pc().keyboard.codes, t.codes);
    }
}

} // namespace
} // namespace tw
