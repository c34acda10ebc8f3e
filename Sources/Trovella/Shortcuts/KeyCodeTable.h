#pragma once

#include <QtGlobal>

#include <optional>

// Stored shortcuts keep the hardware key codes of the original key layout
// (the Apple virtual key codes). This one positional table translates them at
// the edges: to evdev codes for the X server (X11 key code = evdev + 8) and
// from the keys Qt reports while recording.
namespace KeyCodeTable {

std::optional<quint32> evdevFromKeyCode(quint32 keyCode);
std::optional<quint32> keyCodeFromEvdev(quint32 evdev);
// From a Qt::Key on a US layout; used when an event carries no scan code.
std::optional<quint32> keyCodeFromQtKey(int qtKey);

inline constexpr quint32 x11Offset = 8;

} // namespace KeyCodeTable
