/*
 * Records top-level widgets in order of creation through an event filter on the application.
 * install seeds the list, eventFilter appends to it through note, and windows reads it back
 * without those that died or became children.
 */
#include "DebugSnapshotWindows.h"

#include <QApplication>
#include <QEvent>

DebugSnapshotWindows &DebugSnapshotWindows::shared()
{
    // Never deleted, so no destructor runs for it at process exit.
    static DebugSnapshotWindows *registry = new DebugSnapshotWindows;
    return *registry;
}

void DebugSnapshotWindows::install()
{
    if (installed_ || !qApp)
        return;
    installed_ = true;
    for (QWidget *widget : QApplication::topLevelWidgets())
        note(widget);
    qApp->installEventFilter(this);
}

QList<QWidget *> DebugSnapshotWindows::windows() const
{
    QList<QWidget *> living;
    for (const QPointer<QWidget> &window : windows_) {
        // A window later placed inside another widget stays listed but is left out here while it
        // is a child.
        if (window && window->isWindow())
            living << window.data();
    }
    return living;
}

void DebugSnapshotWindows::note(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    // Dropping dead entries here keeps the list from growing with each short-lived window.
    windows_.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    for (const QPointer<QWidget> &known : windows_) {
        if (known == window)
            return;
    }
    windows_ << window;
}

bool DebugSnapshotWindows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Sent from QWidget's constructor, when the window flags are set already.
    case QEvent::Create:
    // A child that becomes a window later, or one this filter missed.
    case QEvent::ParentChange:
    case QEvent::Show:
        if (watched->isWidgetType())
            note(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    // False lets the event go on to its receiver; the filter only observes.
    return false;
}
