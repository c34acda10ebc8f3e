/*
 * Creates the container on first use and finds the library window by scanning Qt's top-level
 * widgets at each call, so no window pointer is kept that could dangle.
 */
#include "AppServices.h"

#include <QApplication>
#include <QWidget>

AppServices &AppServices::shared()
{
    // Never destroyed: services may still be reached while the process ends.
    static AppServices *services = new AppServices;
    return *services;
}

QWidget *AppServices::libraryWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || !w->isVisible())
            continue;
        if (w->objectName().contains(QLatin1String("library")))
            return w;
    }
    return nullptr;
}

void AppServices::showLibrary()
{
    if (QWidget *w = libraryWindow()) {
        // raise() and activateWindow() alone would not undo the minimized state.
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
    if (openLibraryWindow)
        openLibraryWindow();
}
