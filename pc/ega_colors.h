// The EGA colour numbers and the fill pattern that the editor's screens use.
#pragma once

namespace tw::color {

inline constexpr int black = 0;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int yellow = 14; // the editing marks, a colour no other part of the screen uses
inline constexpr int white = 15;

inline constexpr int solid_fill = 1; // the only fill pattern the screens use

} // namespace tw::color
