#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The app's windows in the order they were created, visible or not: what
// the snapshot mode numbers its files by. Qt itself lists top-level widgets
// in no particular order, so an application-wide filter notes each window
// as it comes into being. Main thread only.
class DebugSnapshotWindows : public QObject {
    Q_OBJECT
public:
    static DebugSnapshotWindows &shared();

    // Starts watching; windows created before this call are added in the
    // order Qt lists them.
    void install();

    // The living windows, oldest first.
    QList<QWidget *> windows() const;

    // Adds a window now unless it is listed already.
    void note(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DebugSnapshotWindows() = default;

    QList<QPointer<QWidget>> windows_;
    bool installed_ = false;
};
