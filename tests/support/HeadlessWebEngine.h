#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <unistd.h>

namespace brindlex::test {

// The preview's web engine (Chromium) will not start its sandbox as root, and
// without a display it has no GPU to use. Tests and benchmarks run that way
// (CI is root and headless); the program never sets either for its users.
// Call before the QApplication exists.
inline void prepareHeadlessWebEngine()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const bool headless = qgetenv("QT_QPA_PLATFORM") == "offscreen"
                          || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (headless && !flags.contains("--disable-gpu")) {
        flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace brindlex::test
