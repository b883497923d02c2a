// console_screen.h: test support for the Win32 build's colour under Wine. Wine's
// console, run on a terminal, draws the console on it with terminal sequences
// (cursor moves, erases, SGR colours); console_screen replays those bytes on a
// screen of cells, each holding a character and the console attribute it was drawn
// in, and reads the screen back as text.
// Implemented in console_screen.cpp.
#ifndef CONSOLE_SCREEN_H
#define CONSOLE_SCREEN_H

#include <string>

struct CONSOLE_SCREEN {
    // The screen's rows, joined by "\n", trailing blanks and blank rows left out. Before
    // each character that is not a blank and is drawn in another foreground colour than
    // the character before it on its row (or is the first on its row), the foreground
    // attribute is written as "{X}" (one hexadecimal digit: 1 blue, 2 green, 4 red, 8
    // intensity, as in console attributes).
    std::string text;
    // The console attribute in force after the last byte (foreground, and background
    // times 16): what the console was left with.
    int final_attribute;
};

CONSOLE_SCREEN console_screen(const std::string &terminal_bytes);

#endif   // CONSOLE_SCREEN_H
