#pragma once

// The one place where an error reaches the user: every handler of the window
// runs through runGuarded, which shows the error's text in the error box.

#include "platform/AppError.h"
#include "platform/DesktopServices.h"

#include <exception>
#include <utility>

namespace brindlex {

void showError(DesktopServices& desktop, const QString& message);

// Runs `handler`; an error that leaves it skips the rest of the handler and is shown.
template <typename Handler>
void runGuarded(DesktopServices& desktop, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const AppError& error) {
        showError(desktop, error.message());
    } catch (const std::exception& error) {
        showError(desktop, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace brindlex
