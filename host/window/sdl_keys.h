// SDL's keyboard events into the PC's keyboard buffer, as BIOS codes.
#pragma once

union SDL_Event;

namespace tw {

class Keyboard;

class SdlKeys {
  public:
    // A key press or text input; other events are not looked at. Autorepeated
    // presses count as presses, as the BIOS repeats a held key.
    void handle(const SDL_Event& e, Keyboard& keyboard);

  private:
    bool text_counts_ = true; // the last key press was made without Alt or Ctrl
};

} // namespace tw
