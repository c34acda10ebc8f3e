/*
 * Answers a Screenshot call with the path of a request, then sends that request's Response signal
 * over the same bus connection, with the code and results the test has set.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// Answers Screenshot like the desktop portal: a request object, then a
// Response signal from it, unless told to stay silent.
class FakeScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit FakeScreenshotPortal(QDBusConnection bus) : bus_(bus) {}

    uint code = 0;
    QVariantMap results;
    QVariantMap lastOptions;
    bool silent = false;
    int calls = 0;

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        ++calls;
        lastOptions = options;
        // The portal builds the path from the caller's unique name: ":1.42" with token "abc" gives
        // "request/1_42/abc".
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (!silent) {
            // Waiting for the event loop lets the method reply leave before the signal. code and
            // results are read when the timer fires, so changes made until then count.
            QTimer::singleShot(0, this, [this, path] {
                QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                                 QStringLiteral("Response"));
                signal << code << results;
                bus_.send(signal);
            });
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};
