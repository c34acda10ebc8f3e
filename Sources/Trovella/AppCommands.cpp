#include "AppCommands.h"

#include "AppServices.h"
#include "QuickPanelController.h"
#include "SnipService.h"

#include <QApplication>

namespace AppCommands {

void hideQuickSearch()
{
    if (QuickPanelController *quick = AppServices::shared().quickPanel)
        quick->hide();
}

bool quickSearchVisible()
{
    QuickPanelController *quick = AppServices::shared().quickPanel;
    return quick && quick->isVisible();
}

void showQuickSearch(bool pinned)
{
    if (QuickPanelController *quick = AppServices::shared().quickPanel)
        quick->show(pinned);
}

void takeSnip()
{
    // Comes before snip(), which may start grabbing the screen at once.
    hideQuickSearch();
    if (SnipService *snipper = AppServices::shared().snipper)
        snipper->snip();
}

void toggleQuickSearch()
{
    if (quickSearchVisible())
        hideQuickSearch();
    else
        showQuickSearch(false);
}

void quit()
{
    // Qt closes every window first and gives up when one refuses; the
    // welcome sheet refuses only the window manager's close, so this ends
    // the app whatever is open.
    QApplication::quit();
}

} // namespace AppCommands
