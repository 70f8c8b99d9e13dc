/*
 * Each key press becomes a host key number plus a modifier mask, which pc_code turns into a BIOS
 * code or into nothing. Typed text takes a second path, through pc_text. The two meet in
 * text_counts_, set by a press and read by the text after it, so events must be handled in the
 * order they came.
 */
#include "host/window/sdl_keys.h"

#include "host/window/keymap.h"
#include "pc/keyboard.h"

#include <SDL.h>

namespace tw {

namespace {

int host_key(SDL_Keycode sym) {
    // Delete is 127, and Enter, Escape, Backspace and Tab lie below 32, so these miss the range
    // and reach the switch.
    if (sym >= 32 && sym <= 126) return sym; // the key's character on the unshifted layout
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return HOST_KEY_F1 + (sym - SDLK_F1);
    // SDL numbers keypad 0 after 9, so 0 has its own case below; keypad 3 gives HOST_KEY_KP0 + 3.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return HOST_KEY_KP0 + 1 + (sym - SDLK_KP_1);
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
        return HOST_KEY_ENTER;
    case SDLK_ESCAPE:
        return HOST_KEY_ESCAPE;
    case SDLK_BACKSPACE:
        return HOST_KEY_BACKSPACE;
    case SDLK_TAB:
        return HOST_KEY_TAB;
    case SDLK_UP:
        return HOST_KEY_UP;
    case SDLK_DOWN:
        return HOST_KEY_DOWN;
    case SDLK_LEFT:
        return HOST_KEY_LEFT;
    case SDLK_RIGHT:
        return HOST_KEY_RIGHT;
    case SDLK_HOME:
        return HOST_KEY_HOME;
    case SDLK_END:
        return HOST_KEY_END;
    case SDLK_PAGEUP:
        return HOST_KEY_PAGEUP;
    case SDLK_PAGEDOWN:
        return HOST_KEY_PAGEDOWN;
    case SDLK_INSERT:
        return HOST_KEY_INSERT;
    case SDLK_DELETE:
        return HOST_KEY_DELETE;
    case SDLK_KP_0:
        return HOST_KEY_KP0;
    case SDLK_KP_PERIOD:
        return HOST_KEY_KP_PERIOD;
    case SDLK_KP_ENTER:
        return HOST_KEY_KP_ENTER;
    case SDLK_PRINTSCREEN:
        return HOST_KEY_PRINTSCREEN;
    default:
        return HOST_KEY_OTHER;
    }
}

unsigned host_mods(Uint16 mod) {
    unsigned m = 0;
    // KMOD_SHIFT, like the Ctrl and Alt masks, holds both the left and right key's bits.
    if (mod & KMOD_SHIFT) m |= MOD_SHIFT;
    if (mod & KMOD_CTRL) m |= MOD_CTRL;
    if (mod & KMOD_ALT) m |= MOD_ALT;
    if (mod & KMOD_NUM) m |= MOD_NUMLOCK;
    return m;
}

void push(PcCode c, Keyboard& keyboard) {
    if (c.extended)
        keyboard.push_extended(c.code);
    else
        keyboard.push(c.code);
}

} // namespace

void SdlKeys::handle(const SDL_Event& e, Keyboard& keyboard) {
    if (e.type == SDL_KEYDOWN) {
        unsigned mods = host_mods(e.key.keysym.mod);
        // Set even when the press yields no code, since its text may still follow.
        text_counts_ = text_counts(mods);
        if (auto c = pc_code(host_key(e.key.keysym.sym), mods)) push(*c, keyboard);
    } else if (e.type == SDL_TEXTINPUT) {
        if (!text_counts_) return;
        for (std::uint8_t code : pc_text(e.text.text))
            keyboard.push(code);
    }
}

} // namespace tw
