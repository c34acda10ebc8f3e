/*
 * Chooses how a screen snip is taken and reports the outcome through signals. X11 grabs each
 * screen as an image, the portal lets the desktop write a file, and the null variant just reports
 * that it cannot start. A portal request runs from start() until an answer, an error, a lost
 * service or the time-out; whichever comes first calls end(), and waiting_ makes the later ones do
 * nothing.
 */
#include "ScreenCapture.h"
#include "PortalScreenCapture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
} // namespace

std::unique_ptr<ScreenCapture> ScreenCapture::create(QObject *parent)
{
    const QString platform = QGuiApplication::platformName();
    // Under Xwayland the X screen holds only the X windows; the rest of the
    // desktop reads back black, so the portal takes the snip there too.
    const bool wayland = platform.startsWith(u"wayland")
                         || (platform == u"xcb" && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    // An xcb session under Wayland without a portal falls through to the X11 grab; a native
    // Wayland one ends at the null capture.
    if (wayland && PortalScreenCapture::available())
        return std::make_unique<PortalScreenCapture>(parent);
    if (platform == u"xcb")
        return std::make_unique<X11ScreenCapture>(parent);
    return std::make_unique<NullScreenCapture>(parent);
}

void X11ScreenCapture::start()
{
    // Later, so the caller (a hot-key handler, a menu) has returned and a
    // menu or window closed for the snip has left the screen.
    QTimer::singleShot(150, this, [this] {
        QList<ScreenGrab> grabs;
        for (QScreen *screen : QGuiApplication::screens()) {
            // Physical pixels, carrying the screen's device pixel ratio.
            const QImage image = screen->grabWindow(0).toImage();
            // A screen that cannot be read is left out, and the others are still delivered.
            if (!image.isNull())
                grabs.append({screen, image});
        }
        // Tested first, because without screens the grab list is empty too and the less exact
        // message would be sent.
        if (QGuiApplication::screens().isEmpty()) {
            emit failed(QStringLiteral("No screen is available."), false);
            return;
        }
        if (grabs.isEmpty()) {
            emit failed(QStringLiteral("The screen could not be read."), false);
            return;
        }
        emit screensGrabbed(grabs);
    });
}

void NullScreenCapture::start()
{
    // Deferred to the event loop, so start() has returned before the signal arrives.
    QTimer::singleShot(0, this, [this] {
        emit startFailed(QStringLiteral("no screen capture is available in this session"));
    });
}

PortalScreenCapture::PortalScreenCapture(QObject *parent)
    : ScreenCapture(parent),
      owner_(new QDBusServiceWatcher(portalService, QDBusConnection::sessionBus(),
                                     QDBusServiceWatcher::WatchForOwnerChange, this)),
      timeout_(new QTimer(this))
{
    timeout_->setSingleShot(true);
    timeout_->setInterval(defaultTimeout);
    connect(timeout_, &QTimer::timeout, this, [this] { lose(silentText()); });
    // The portal's process went away with the request: no answer will come.
    connect(owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &) {
                // An empty old owner means the service has just appeared, for example because
                // D-Bus started it for our own call; that must not end the request. When it quits,
                // the old owner is its former bus name and the wait is given up.
                if (!oldOwner.isEmpty())
                    lose(lostText());
            });
}

void PortalScreenCapture::setTimeout(std::chrono::milliseconds timeout)
{
    // Changing the interval while a request is waiting starts its time-out over with the new
    // length.
    timeout_->setInterval(timeout);
}

QString PortalScreenCapture::lostText()
{
    return QStringLiteral("The desktop’s screenshot service quit before it answered.");
}

QString PortalScreenCapture::silentText()
{
    return QStringLiteral("The desktop’s screenshot service did not answer.");
}

// Asks the bus with blocking calls. A query that fails yields false or an empty list, so the
// portal then counts as absent.
bool PortalScreenCapture::available()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    return bus->isServiceRegistered(portalService).value()
           || bus->activatableServiceNames().value().contains(portalService);
}

void PortalScreenCapture::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request's object path is known before the call, so the response
    // cannot arrive before we listen for it.
    const QString token = QStringLiteral("trovella") + QUuid::createUuid().toString(QUuid::Id128);
    // The portal builds the path from the caller's bus name without its colon and with dots as
    // underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    // Set before the call goes out, since response(), lose() and the error handler below act only
    // while it is true.
    waiting_ = true;
    timeout_->start();

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    // The token must be the one used in requestPath_; with another the answer would come on a path
    // nobody listens to.
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), true},
                        {QStringLiteral("modal"), true}};
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // A good reply only means the request was accepted; the result follows in response(). An error
    // means no request is running, so it is reported as startFailed, unless a time-out or lost
    // service has already ended the wait.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError() && waiting_) {
            end();
            emit startFailed(reply.error().message());
        }
    });
}

// Needs requestPath_ as start() set it, or the disconnect would not match the subscription.
// Callers run it before they emit, so a handler that calls start() again does not have its new
// request cancelled.
void PortalScreenCapture::end()
{
    waiting_ = false;
    timeout_->stop();
    QDBusConnection::sessionBus().disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"),
                                             this, SLOT(response(uint, QVariantMap)));
}

void PortalScreenCapture::lose(const QString &description)
{
    // The service can quit when no request is open, and that must not be reported as a failure.
    if (!waiting_)
        return;
    end();
    emit failed(description, false);
}

void PortalScreenCapture::response(uint code, const QVariantMap &results)
{
    // An answer already on its way when the wait ended is dropped, so each request reports one
    // outcome.
    if (!waiting_)
        return;
    end();
    // 0 success, 1 cancelled by the user, 2 refused or failed otherwise.
    if (code == 1) {
        emit cancelled();
        return;
    }
    if (code != 0) {
        emit failed(QStringLiteral("The desktop refused the screenshot."), true);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // A success without a local file, including one with no uri at all, is treated like a
    // cancelled snip.
    if (!uri.isLocalFile()) {
        emit cancelled();
        return;
    }
    emit fileWritten(uri.toLocalFile());
}
