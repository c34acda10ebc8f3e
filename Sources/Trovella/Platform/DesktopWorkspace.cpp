#include "DesktopWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

Workspace &Workspace::desktop()
{
    static DesktopWorkspace workspace;
    return workspace;
}

void DesktopWorkspace::open(const QUrl &url, Opened done)
{
    // QDesktopServices starts the same opener detached and never hears how
    // it ended; xdg-open exits non-zero when no app took the file or link.
    // Left unowned: an opener that waits for the app it started must not be
    // killed when Trovella quits.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    // One argument, never through a shell.
    opener->setArguments({QString::fromLatin1(url.toEncoded())});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, done](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (done)
            done(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, url, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        // No xdg-open: Qt tries the desktop's own openers and browsers.
        const bool opened = QDesktopServices::openUrl(url);
        if (done)
            done(opened);
    });
    opener->start();
}

void DesktopWorkspace::reveal(const QString &path, Opened done)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()
        || !(bus.interface()->isServiceRegistered(service)
             || bus.interface()->activatableServiceNames().value().contains(service))) {
        open(folder, done);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Answered later: the file manager may take a while to start.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, folder, done] {
        watcher->deleteLater();
        if (watcher->isError())
            open(folder, done);
        else if (done)
            done(true);
    });
}

void DesktopWorkspace::beep()
{
    QApplication::beep();
}
