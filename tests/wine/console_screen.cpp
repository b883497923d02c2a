// console_screen.cpp: the screen replay of console_screen.h. Understood: printable
// bytes, CR, LF, backspace; CSI sequences for cursor moves (A, B, C, D, H, f, G),
// erases (K, J) and SGR colours (m: 0, 1, 22, 30-37, 39, 40-47, 49, 90-97, 100-107);
// other CSI sequences and OSC strings (window titles) are skipped.
#include "console_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Stands for one screen position; the defaults, a blank in attribute 7, are what a position holds
// when the cursor skipped over it and nothing was drawn there.
struct CELL {
    char ch = ' ';
    int foreground = 7;
};

// Console colour bits (blue 1, green 2, red 4) of an ANSI colour number (red 1,
// green 2, blue 4).
int console_colour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

// Rows and cells grow on demand, so the screen has no width or height and never wraps or scrolls.
// The cursor counts from 0 and may lie beyond the stored cells; it must not go negative, since it
// is used as an index.
struct SCREEN {
    std::vector<std::vector<CELL>> rows;
    int row = 0, column = 0;
    int foreground = 7, background = 0;

    // The reference lasts only until a later call grows the rows and moves them.
    std::vector<CELL> &line(int at) {
        if (static_cast<int>(rows.size()) <= at) rows.resize(at + 1);
        return rows[at];
    }
    void put(char ch) {
        std::vector<CELL> &cells = line(row);
        if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
        cells[column] = {ch, foreground};
        ++column;
    }
    // Cutting the row short is enough, because missing cells read as blanks at its end. The cursor
    // stays where it is, and a row that ends before it is unchanged.
    void erase_line_from_cursor() {
        std::vector<CELL> &cells = line(row);
        if (static_cast<int>(cells.size()) > column) cells.resize(column);
    }
    // Parameters apply in order, and intensity (bit 8) outlives a change of colour: from 7, "1;31"
    // gives 15 and then 8 | 4 = 12.
    void sgr(const std::vector<int> &parameters) {
        for (int p : parameters) {
            if (p == 0)
                foreground = 7, background = 0;
            else if (p == 1)
                foreground |= 8;
            else if (p == 22)
                foreground &= 7;
            else if (p >= 30 && p <= 37)
                foreground = (foreground & 8) | console_colour(p - 30);
            else if (p == 39)
                foreground = (foreground & 8) | 7;
            else if (p >= 40 && p <= 47)
                background = console_colour(p - 40);
            else if (p == 49)
                background = 0;
            else if (p >= 90 && p <= 97)
                foreground = 8 | console_colour(p - 90);
            else if (p >= 100 && p <= 107)
                background = 8 | console_colour(p - 100);
        }
    }
    void csi(char command, const std::vector<int> &parameters, bool is_private) {
        if (is_private) return;   // cursor visibility and other modes
        const int first = parameters.empty() ? 0 : parameters[0];
        // A missing or zero parameter counts as 1, for moves and positions alike.
        const int count = std::max(first, 1);
        switch (command) {
        // An empty list is a reset, as if 0 had been given.
        case 'm': sgr(parameters.empty() ? std::vector<int>{0} : parameters); break;
        case 'A': row = std::max(row - count, 0); break;
        case 'B': row += count; break;
        case 'C': column += count; break;
        case 'D': column = std::max(column - count, 0); break;
        case 'G': column = count - 1; break;
        case 'H':
        case 'f':
            // Sequences count positions from 1: "3;5" becomes row 2, column 4.
            row = count - 1;
            column = parameters.size() > 1 ? std::max(parameters[1], 1) - 1 : 0;
            break;
        case 'K':
            if (first == 0) erase_line_from_cursor();
            break;
        case 'J':
            if (first == 2) rows.clear();
            break;
        default: break;
        }
    }
};

std::string rendered(const SCREEN &screen) {
    std::vector<std::string> lines;
    for (const std::vector<CELL> &cells : screen.rows) {
        std::string text;
        // No attribute is -1, so the first non-blank character of a row always gets a marker.
        int marked = -1;
        for (const CELL &cell : cells) {
            if (cell.ch != ' ' && cell.foreground != marked) {
                char marker[8];
                std::snprintf(marker, sizeof marker, "{%X}",
                              static_cast<unsigned>(cell.foreground));
                text += marker;
                marked = cell.foreground;
            }
            text += cell.ch;
        }
        // On a row of blanks the search returns npos, and npos + 1 wraps to 0, which erases the
        // whole text.
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\n") + lines[i];
    return out;
}

}   // namespace

CONSOLE_SCREEN console_screen(const std::string &bytes) {
    SCREEN screen;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            const bool is_private = i < bytes.size() && bytes[i] == '?';
            if (is_private) ++i;
            std::vector<int> parameters;
            // -1 means no digit seen yet, so an empty parameter before a semicolon is stored as 0:
            // ";5" gives 0 and 5.
            int value = -1;
            for (; i < bytes.size() &&
                   (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';');
                 ++i) {
                if (bytes[i] == ';') {
                    parameters.push_back(std::max(value, 0));
                    value = -1;
                } else {
                    value = std::max(value, 0) * 10 + (bytes[i] - '0');
                }
            }
            if (value >= 0) parameters.push_back(value);
            // The index stays on the command byte, which the outer loop then steps over. A
            // sequence cut off by the end of the input has no effect.
            if (i < bytes.size()) screen.csi(bytes[i], parameters, is_private);
        } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            // The string ends at BEL or at ESC and a backslash; without either, the rest of the
            // input is skipped.
            while (i < bytes.size() && bytes[i] != '\a' &&
                   !(bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\'))
                ++i;
            // Moves onto the backslash, so that the outer loop's increment passes it and it isn't
            // drawn.
            if (i < bytes.size() && bytes[i] == '\x1b') ++i;
        } else if (c == '\r') {
            screen.column = 0;
        } else if (c == '\n') {
            // The column is kept; only a CR returns it to 0.
            ++screen.row;
        } else if (c == '\b') {
            screen.column = std::max(screen.column - 1, 0);
        } else if (static_cast<unsigned char>(c) >= ' ') {
            // The unsigned comparison lets bytes from 0x80 up through, each taking a cell of its
            // own.
            screen.put(c);
        }
    }
    // Foreground 7 on background 1 gives 7 | 16 = 0x17.
    return {rendered(screen), screen.foreground | (screen.background << 4)};
}
