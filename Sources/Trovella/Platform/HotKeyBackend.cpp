/*
 * Tries X11 first; a null result falls through to the refusing backend.
 */
#include "HotKeyBackend.h"

#include "NullHotKeyBackend.h"
#include "X11HotKeyBackend.h"

std::unique_ptr<HotKeyBackend> HotKeyBackend::createDefault()
{
    if (auto x11 = X11HotKeyBackend::create())
        return x11;
    return std::make_unique<NullHotKeyBackend>();
}
