/*
 * Puts an error's text in the error box under the program title.
 */
#include "app/ErrorDisplay.h"

#include "app/Init.h"

namespace brindlex {

void showError(DesktopServices& desktop, const QString& message)
{
    desktop.showErrorBox(kApplicationTitle, errorBoxText(message));
}

} // namespace brindlex
