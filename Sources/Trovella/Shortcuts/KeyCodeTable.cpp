#include "KeyCodeTable.h"

#include <Qt>

namespace {

struct Row {
    quint32 keyCode; // stored key code
    quint32 evdev;   // Linux input event code of the key in the same position
    int qtKey;       // the key's Qt::Key on a US layout, 0 where ambiguous
};

// Keypad keys carry no Qt key: Qt reports them as the main-block key plus
// KeypadModifier, which the scan code distinguishes instead.
constexpr Row rows[] = {
    {0, 30, Qt::Key_A},
    {1, 31, Qt::Key_S},
    {2, 32, Qt::Key_D},
    {3, 33, Qt::Key_F},
    {4, 35, Qt::Key_H},
    {5, 34, Qt::Key_G},
    {6, 44, Qt::Key_Z},
    {7, 45, Qt::Key_X},
    {8, 46, Qt::Key_C},
    {9, 47, Qt::Key_V},
    {10, 86, 0}, // the extra key left of Z on ISO keyboards
    {11, 48, Qt::Key_B},
    {12, 16, Qt::Key_Q},
    {13, 17, Qt::Key_W},
    {14, 18, Qt::Key_E},
    {15, 19, Qt::Key_R},
    {16, 21, Qt::Key_Y},
    {17, 20, Qt::Key_T},
    {18, 2, Qt::Key_1},
    {19, 3, Qt::Key_2},
    {20, 4, Qt::Key_3},
    {21, 5, Qt::Key_4},
    {22, 7, Qt::Key_6},
    {23, 6, Qt::Key_5},
    {24, 13, Qt::Key_Equal},
    {25, 10, Qt::Key_9},
    {26, 8, Qt::Key_7},
    {27, 12, Qt::Key_Minus},
    {28, 9, Qt::Key_8},
    {29, 11, Qt::Key_0},
    {30, 27, Qt::Key_BracketRight},
    {31, 24, Qt::Key_O},
    {32, 22, Qt::Key_U},
    {33, 26, Qt::Key_BracketLeft},
    {34, 23, Qt::Key_I},
    {35, 25, Qt::Key_P},
    {36, 28, Qt::Key_Return},
    {37, 38, Qt::Key_L},
    {38, 36, Qt::Key_J},
    {39, 40, Qt::Key_Apostrophe},
    {40, 37, Qt::Key_K},
    {41, 39, Qt::Key_Semicolon},
    {42, 43, Qt::Key_Backslash},
    {43, 51, Qt::Key_Comma},
    {44, 53, Qt::Key_Slash},
    {45, 49, Qt::Key_N},
    {46, 50, Qt::Key_M},
    {47, 52, Qt::Key_Period},
    {48, 15, Qt::Key_Tab},
    {49, 57, Qt::Key_Space},
    {50, 41, Qt::Key_QuoteLeft},
    {51, 14, Qt::Key_Backspace},
    {53, 1, Qt::Key_Escape},
    {54, 126, 0}, // right command / right Super
    {55, 125, Qt::Key_Super_L},
    {56, 42, Qt::Key_Shift},
    {57, 58, Qt::Key_CapsLock},
    {58, 56, Qt::Key_Alt},
    {59, 29, Qt::Key_Control},
    {60, 54, 0},  // right shift
    {61, 100, 0}, // right option / AltGr
    {62, 97, 0},  // right control
    {64, 187, Qt::Key_F17},
    {65, 83, 0},  // keypad .
    {67, 55, 0},  // keypad *
    {69, 78, 0},  // keypad +
    {71, 69, Qt::Key_NumLock}, // keypad clear sits where Num Lock is
    {72, 115, Qt::Key_VolumeUp},
    {73, 114, Qt::Key_VolumeDown},
    {74, 113, Qt::Key_VolumeMute},
    {75, 98, 0},  // keypad /
    {76, 96, Qt::Key_Enter},
    {78, 74, 0},  // keypad -
    {79, 188, Qt::Key_F18},
    {80, 189, Qt::Key_F19},
    {81, 117, 0}, // keypad =
    {82, 82, 0},  // keypad 0
    {83, 79, 0},
    {84, 80, 0},
    {85, 81, 0},
    {86, 75, 0},
    {87, 76, 0},
    {88, 77, 0},
    {89, 71, 0},
    {90, 190, Qt::Key_F20},
    {91, 72, 0},
    {92, 73, 0},  // keypad 9
    {96, 63, Qt::Key_F5},
    {97, 64, Qt::Key_F6},
    {98, 65, Qt::Key_F7},
    {99, 61, Qt::Key_F3},
    {100, 66, Qt::Key_F8},
    {101, 67, Qt::Key_F9},
    {103, 87, Qt::Key_F11},
    {105, 183, Qt::Key_F13},
    {106, 186, Qt::Key_F16},
    {107, 184, Qt::Key_F14},
    {109, 68, Qt::Key_F10},
    {111, 88, Qt::Key_F12},
    {113, 185, Qt::Key_F15},
    {114, 110, Qt::Key_Insert}, // help sits where Insert is
    {115, 102, Qt::Key_Home},
    {116, 104, Qt::Key_PageUp},
    {117, 111, Qt::Key_Delete},
    {118, 62, Qt::Key_F4},
    {119, 107, Qt::Key_End},
    {120, 60, Qt::Key_F2},
    {121, 109, Qt::Key_PageDown},
    {122, 59, Qt::Key_F1},
    {123, 105, Qt::Key_Left},
    {124, 106, Qt::Key_Right},
    {125, 108, Qt::Key_Down},
    {126, 103, Qt::Key_Up},
};

} // namespace

namespace KeyCodeTable {

std::optional<quint32> evdevFromKeyCode(quint32 keyCode)
{
    for (const Row &row : rows)
        if (row.keyCode == keyCode)
            return row.evdev;
    return std::nullopt;
}

std::optional<quint32> keyCodeFromEvdev(quint32 evdev)
{
    for (const Row &row : rows)
        if (row.evdev == evdev)
            return row.keyCode;
    return std::nullopt;
}

std::optional<quint32> keyCodeFromQtKey(int qtKey)
{
    if (qtKey == 0)
        return std::nullopt;
    for (const Row &row : rows)
        if (row.qtKey == qtKey)
            return row.keyCode;
    return std::nullopt;
}

} // namespace KeyCodeTable
