#pragma once

#include "LibraryButtonStyle.h"
#include "Local.h"
#include "Shortcut.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class HotKeyCenter;
class Workspace;

// A button that records a global shortcut: clicked, it takes the next key
// combination typed anywhere in the app and stores it through `shortcut`.
// While recording the global hot keys are suspended and every key press is
// consumed, so no shortcut, menu or dialog sees it. Escape, a second click,
// hiding the button, any window or the app losing activation, and
// destruction end the recording; each end resumes the hot keys. At most one
// recorder records at a time.
class ShortcutRecorder : public QAbstractButton {
    Q_OBJECT
public:
    ShortcutRecorder(Binding<Shortcut> shortcut, std::function<Shortcut()> other, HotKeyCenter &hotKeys,
                     Workspace &workspace, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    bool recording() const { return recording_; }
    bool rejected() const { return rejected_; }
    // The label: the shortcut, "Press shortcut…" or "Already used".
    QString label() const;

    // The recorder that is recording now, if any.
    static ShortcutRecorder *active();

    void start();
    void stop();
    // The bound shortcut was changed from outside: shows and names it anew.
    void shortcutChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void pressed(const QKeyEvent &event);
    LibraryButtonStyle style() const { return LibraryButtonStyle(recording_, true); }

    Binding<Shortcut> shortcut_;
    std::function<Shortcut()> other_;
    HotKeyCenter &hotKeys_;
    Workspace &workspace_;
    bool recording_ = false;
    bool rejected_ = false;
    QMetaObject::Connection appState_;
};
