#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DataControlDevice;
class ForeignToplevels;
class WaylandConnection;

// What a clipboard manager and a task bar learn from the compositor, on a
// connection of our own dispatched on its own thread: the clipboard's
// selections and their data (data-control), and the activated window's app
// id (foreign-toplevel). Lives on the UI thread; its signals arrive there in
// the order the compositor sent the events.
class WaylandSession : public QObject {
    Q_OBJECT
public:
    // The session of the compositor named by WAYLAND_DISPLAY, made on first
    // use; nothing when the app does not run on Wayland, when there is no
    // compositor or when it offers neither protocol. It is
    // never destroyed (readers on other threads may still hold it); its
    // thread stops when the application quits.
    static WaylandSession *shared();

    // A session of the compositor `displayName` (WAYLAND_DISPLAY when
    // empty); nothing when it cannot be reached or offers neither protocol.
    static std::unique_ptr<WaylandSession> open(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~WaylandSession() override;

    // Stops the connection's thread; nothing arrives afterwards.
    void stop();

    bool hasDataControl() const { return device_ != nullptr; }
    bool hasToplevels() const { return toplevels_ != nullptr; }

    // The current selection's number and types as the connection's thread
    // has them now. Any thread.
    quint64 selectionSerial() const;
    QStringList selectionTypes() const;
    struct Selection {
        quint64 serial = 0;
        QStringList types;
    };
    Selection selection() const;

    // Reads `mimeType` of selection `serial` from its owner: at most
    // `maxBytes` bytes, within `timeoutMs`; gives up at once when `cancelFd`
    // (if any) becomes readable. Nothing when the selection was replaced,
    // the owner sent more, did not finish in time or the connection is
    // gone. Blocks the calling thread: never call it on the UI thread, whose
    // own copies may be the ones asked for.
    std::optional<QByteArray> receive(quint64 serial, const QString &mimeType, qint64 maxBytes, int timeoutMs,
                                      int cancelFd = -1) const;

    // The activated window as the latest windowActivated() or
    // noWindowActive() had it. UI thread.
    struct Window {
        quint64 number = 0;
        QString appID;
    };
    std::optional<Window> activeWindow() const { return active_; }

signals:
    // A new selection (none: the clipboard was emptied).
    void selectionChanged(quint64 serial, const QStringList &types);
    // Another window was activated, or its app id changed.
    void windowActivated(quint64 window, const QString &appID);
    // No window is activated.
    void noWindowActive();

private:
    WaylandSession(std::unique_ptr<WaylandConnection> connection, QObject *parent);

    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<DataControlDevice> device_;
    std::unique_ptr<ForeignToplevels> toplevels_;
    std::optional<Window> active_;
};
