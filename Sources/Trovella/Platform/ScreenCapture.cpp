#include "ScreenCapture.h"
#include "PortalScreenCapture.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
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
#include <QXmlStreamReader>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Errors that say no screenshot service answers at this name and path.
bool missingService(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return true;
    default:
        return error.name().startsWith(u"org.freedesktop.DBus.Error.Spawn");
    }
}
} // namespace

void ScreenCapture::choose(QObject *context, Chosen done)
{
    const QString platform = QGuiApplication::platformName();
    // Under Xwayland the X screen holds only the X windows; the rest of the
    // desktop reads back black, so the portal takes the snip there too.
    const bool wayland = platform.startsWith(u"wayland")
                         || (platform == u"xcb" && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    const auto fallback = [platform]() -> std::unique_ptr<ScreenCapture> {
        if (platform == u"xcb")
            return std::make_unique<X11ScreenCapture>();
        return std::make_unique<NullScreenCapture>();
    };
    if (!wayland) {
        QTimer::singleShot(0, context, [done, fallback] { done(fallback()); });
        return;
    }
    PortalScreenCapture::probe(context, [done, fallback](bool offered) {
        done(offered ? std::make_unique<PortalScreenCapture>() : fallback());
    });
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
    QTimer::singleShot(0, this, [this] {
        emit startFailed(QGuiApplication::platformName().startsWith(u"wayland")
                             ? PortalScreenCapture::noServiceText()
                             : QStringLiteral("This session offers no way to read the screen."));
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

QString PortalScreenCapture::noServiceText()
{
    return QStringLiteral("This desktop offers no screenshot service. Install the desktop portal for your desktop "
                          "(xdg-desktop-portal with the backend made for it), then try again.");
}

void PortalScreenCapture::probe(QObject *context, std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *daemon = bus.interface();
    const auto answer = [context, done](bool offered) {
        QTimer::singleShot(0, context, [done, offered] { done(offered); });
    };
    if (!daemon) {
        answer(false);
        return;
    }
    if (!daemon->isServiceRegistered(portalService).value()) {
        // Asking a portal D-Bus would start would wait for its start.
        answer(daemon->activatableServiceNames().value().contains(portalService));
        return;
    }
    // A portal without a screenshot backend has no Screenshot interface.
    const QDBusMessage introspect = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(introspect, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [done](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QString> reply = *w;
        bool offered = false;
        if (!reply.isError()) {
            QXmlStreamReader xml(reply.value());
            while (!offered && !xml.atEnd()) {
                offered = xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"interface"
                          && xml.attributes().value(QLatin1String("name")) == screenshotInterface;
            }
        }
        done(offered);
    });
}

void PortalScreenCapture::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request's object path is known before the call, so the response
    // cannot arrive before we listen for it.
    const QString token = QStringLiteral("trovella") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    waiting_ = true;
    timeout_->start();

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), true},
                        {QStringLiteral("modal"), true}};
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError() && waiting_) {
            end();
            emit startFailed(missingService(reply.error()) ? noServiceText() : reply.error().message());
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
    if (!waiting_)
        return;
    end();
    // 0: success. 1: the user cancelled. 2: the interaction ended some
    // other way, which for an interactive shot is mostly a pick the user
    // ended, and otherwise a backend that failed; the portal tells them
    // apart no further, and asks no permission for an interactive shot, so
    // nothing here is a refusal.
    if (code == 2)
        trovellaLog(QStringLiteral("Trovella: the desktop's screenshot service ended the snip without a picture"));
    if (code == 1 || code == 2) {
        emit cancelled();
        return;
    }
    if (code != 0) {
        emit failed(QStringLiteral("The desktop’s screenshot service gave an answer Trovella does not know (%1).")
                        .arg(code),
                    false);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        emit cancelled();
        return;
    }
    emit fileWritten(uri.toLocalFile());
}
