#pragma once

#include "ScreenCapture.h"

#include <QVariantMap>

#include <chrono>
#include <functional>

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

    // Asks, without blocking, whether the desktop portal offers the
    // Screenshot interface; a portal D-Bus would start on the first call
    // counts (the call then tells when it has none). done runs later on
    // context's thread, unless context is gone by then.
    static void probe(QObject *context, std::function<void(bool)> done);

    // Why a snip cannot be taken when no portal offers screenshots.
    static QString noServiceText();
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
