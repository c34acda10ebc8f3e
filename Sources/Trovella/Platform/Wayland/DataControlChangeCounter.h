#pragma once

#include "ClipboardChangeCounter.h"

#include <QPointer>

class WaylandSession;

// One count per selection the compositor announces through data-control:
// every copy in any client, whichever window has the keyboard focus.
class DataControlChangeCounter final : public ClipboardChangeCounter {
    Q_OBJECT
public:
    // Nothing unless the app runs on Wayland and the compositor offers
    // data-control.
    static std::unique_ptr<DataControlChangeCounter> create(QObject *parent = nullptr);
    // Follows `session`, which must offer data-control.
    explicit DataControlChangeCounter(WaylandSession &session, QObject *parent = nullptr);

    // The number of the selection the connection's thread has seen last.
    quint32 owner() const override;
    // The compositor's selection carries our mark: QClipboard would still
    // claim a copy the compositor refused (no key or button press of ours
    // came before it), and every later copy with it.
    std::optional<bool> ownsContent() const override;
    void markOwnWrite(QMimeData &data) override;
    // Only where the compositor also lists its windows: without the app a
    // copy came from (KDE Plasma lists none to us), no copy is captured.
    bool watchesOtherApps() const override;

private:
    QPointer<WaylandSession> session_;
};
