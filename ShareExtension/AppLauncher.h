#pragma once

#include <QByteArray>

// The trovella executable in the same folder as this program's own.
QByteArray appNextToSelf();

// Starts the app with one file, in a session of its own, and does not wait
// for it. Throws ShareError(AppMissing) when the app is not an executable
// regular file, ShareError(LaunchFailed) when it cannot be started.
void startApp(const QByteArray &app, const QByteArray &file);
