/*
 * Activates a window through Qt and reads focus back from Qt, keeping no state between calls.
 */
#pragma once

#include "FocusHandoff.h"

#include <QGuiApplication>
#include <QWindow>

// For sessions without X11: Qt's own activation, nothing to give back.
class NullFocusHandoff final : public FocusHandoff {
public:
    void keepOffTaskbar(QWindow *) override {}
    void rememberActive(const QWindow *) override {}
    void takeFocus(QWindow *window) override
    {
        if (window)
            window->requestActivate();
    }
    void giveBack() override {}
    void forget() override {}
    bool hasInputFocus(const QWindow *window) const override
    {
        // Without the null check, a null window would match focusWindow() while nothing has focus.
        return window && QGuiApplication::focusWindow() == window;
    }
};
