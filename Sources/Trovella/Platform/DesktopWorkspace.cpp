#include "DesktopWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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

void DesktopWorkspace::reveal(const QString &path)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()
        && (bus.interface()->isServiceRegistered(service)
            || bus.interface()->activatableServiceNames().value().contains(service))) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service,
            QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Fire and forget: the file manager may take a while to start.
        if (bus.send(call))
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void DesktopWorkspace::beep()
{
    QApplication::beep();
}
