#include "DebugSnapshotWindows.h"
#include "TrovellaApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Tesseract's OpenMP threads would compete with the recognition pool.
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        qputenv("OMP_THREAD_LIMIT", "1");
    QApplication app(argc, argv);
    // Before any window exists, so the snapshot mode numbers them all.
    DebugSnapshotWindows::shared().install();
    return TrovellaApp::run(app, QApplication::arguments().mid(1));
}
