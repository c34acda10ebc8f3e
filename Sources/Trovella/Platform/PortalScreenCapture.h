#pragma once

#include "ScreenCapture.h"

#include <QVariantMap>

#include <chrono>

class QDBusServiceWatcher;
class QTimer;

// org.freedesktop.portal.Screenshot with "interactive": the desktop's own
// screenshot interface chooses the region and saves it. A request whose
// answer never comes (the portal's owner left the bus, or stays silent past
// the time-out) ends as failed.
class PortalScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    // Long enough for an unhurried choice in the desktop's interface.
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::minutes(5);

    explicit PortalScreenCapture(QObject *parent = nullptr);
    void start() override;
    void setTimeout(std::chrono::milliseconds timeout);

    // True when the session bus has the desktop portal, running or ready
    // to be started by D-Bus.
    static bool available();

    static QString lostText();
    static QString silentText();

private slots:
    void response(uint code, const QVariantMap &results);

private:
    // Stops waiting for the request's answer.
    void end();
    void lose(const QString &description);

    QString requestPath_;
    QDBusServiceWatcher *owner_;
    QTimer *timeout_;
    bool waiting_ = false;
};
