#pragma once

// V8 flags for the preview's web engine, given through its command line
// (QTWEBENGINE_CHROMIUM_FLAGS); call before the QApplication exists.

#include <QByteArrayList>

namespace brindlex {

// Adds `v8Flags` as the engine's --js-flags; a --js-flags the user gave is
// left as it is.
void addJavaScriptFlags(const QByteArrayList& v8Flags);

} // namespace brindlex
