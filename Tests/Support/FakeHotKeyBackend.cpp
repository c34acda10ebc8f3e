/*
 * Grants or refuses key combinations from memory, comparing held ones by key code and X11
 * modifiers, and reports a press under the id that holds it.
 */
#include "FakeHotKeyBackend.h"

bool FakeHotKeyBackend::registerKey(quint32 id, const Shortcut &shortcut)
{
    ++attempts;
    // The id's former combination goes first, so a refusal leaves it holding nothing.
    held.erase(id);
    if (takenByOthers.contains(shortcut))
        return false;
    for (const auto &[otherId, other] : held)
        if (other.keyCode == shortcut.keyCode && other.x11Modifiers() == shortcut.x11Modifiers())
            return false;
    held[id] = shortcut;
    return true;
}

void FakeHotKeyBackend::press(const Shortcut &shortcut)
{
    for (const auto &[id, combination] : held)
        if (combination.keyCode == shortcut.keyCode
            && combination.x11Modifiers() == shortcut.x11Modifiers()) {
            if (onPressed)
                onPressed(id);
            return;
        }
}
