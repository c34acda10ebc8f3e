#pragma once

#include "Shortcut.h"

#include <QWidget>

class Loop;
class ShortcutDemo;

// The app's two global shortcuts as key caps pressed one after the other,
// each with a caption. Its loop counts from when it was created, so the
// first press comes shortly after it is first shown.
class ShortcutDemos : public QWidget {
    Q_OBJECT
public:
    static constexpr double period = 5.6;
    static constexpr double resting = 0;

    ShortcutDemos(const Shortcut &snip, const Shortcut &search, QWidget *parent = nullptr);

    void setShortcuts(const Shortcut &snip, const Shortcut &search);
    Loop &loop() const { return *loop_; }
    ShortcutDemo *snipRow() const { return snip_; }
    ShortcutDemo *searchRow() const { return search_; }

private:
    void showFrame(double t);

    ShortcutDemo *snip_;
    ShortcutDemo *search_;
    Loop *loop_;
};
