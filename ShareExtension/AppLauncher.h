#pragma once

#include <QByteArray>

// The trovella executable in the same folder as this program's own.
QByteArray appNextToSelf();

// Starts the app with one file, in a session of its own. A launch beside a
// running app hands the file over and ends, so its status is waited for; a
// launch that becomes the app runs on, and takes the file (removing it) or
// is still running after `patienceMilliseconds`. Throws ShareError(AppMissing)
// when the app is not an executable regular file, ShareError(LaunchFailed)
// when it cannot be started, ShareError(NotTaken) when it ends with a failure.
void startApp(const QByteArray &app, const QByteArray &file, int patienceMilliseconds = 15000);
