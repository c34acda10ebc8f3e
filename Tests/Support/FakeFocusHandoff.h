#pragma once

#include "FocusHandoff.h"

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>

// Records the calls in order, for tests.
class FakeFocusHandoff final : public FocusHandoff {
public:
    void keepOffTaskbar(QWindow *) override {}
    void rememberActive(const QWindow *) override { calls << QStringLiteral("remember"); }
    void takeFocus(QWindow *window) override
    {
        calls << QStringLiteral("take");
        if (window)
            window->requestActivate();
    }
    void giveBack() override { calls << QStringLiteral("giveBack"); }
    void forget() override { calls << QStringLiteral("forget"); }
    bool hasInputFocus(const QWindow *window) const override
    {
        return window && QGuiApplication::focusWindow() == window;
    }

    QStringList calls;
};
