#include "ui/ApplicationFilters.h"

#include "ui/GridClipboard.h"
#include "ui/ScreenFit.h"
#include "ui/TabOrder.h"
#include "ui/WindowMemory.h"
#include "ui/app/HelpSystem.h"

// Qt hands an event to the application's filters from the last installed to the first, so a window being
// shown goes through them bottom-up: the tab order lays the window out and orders its fields, the window
// memory then puts back its saved size and place, and the screen fit last moves and shrinks what that
// gave onto the screen. A key goes to the tab order's Tab handling first, then to the grids' Ctrl+C and
// Ctrl+V, then to F1; none of them takes another's key.
void InstallApplicationFilters() {
    InstallHelpKey();
    InstallScreenFit();
    InstallWindowMemory();
    InstallGridClipboard();
    InstallTabOrder();
}
