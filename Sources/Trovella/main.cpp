#include "DebugSnapshotWindows.h"
#include "TrovellaApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before any window exists, so the snapshot mode numbers them all.
    DebugSnapshotWindows::shared().install();
    return TrovellaApp::run(app, QApplication::arguments().mid(1));
}
