#include "AppCommands.h"

#include "AppServices.h"
#include "SnipService.h"

namespace AppCommands {

void hideQuickSearch()
{
}

bool quickSearchVisible()
{
    return false;
}

void showQuickSearch(bool pinned)
{
    (void)pinned;
}

void takeSnip()
{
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

} // namespace AppCommands
