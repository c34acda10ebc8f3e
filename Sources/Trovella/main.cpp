#include "DebugSnapshotWindows.h"
#include "TrovellaApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object: a later launch hands its arguments
    // over and ends without opening a display connection.
    TrovellaApp::Launch launch = TrovellaApp::claim(arguments);
    if (launch.exitStatus)
        return *launch.exitStatus;

    QApplication app(argc, argv);
    // Before any window exists, so the snapshot mode numbers them all.
    DebugSnapshotWindows::shared().install();
    return TrovellaApp::run(app, launch);
}
