#include "controls/EngineFlags.h"

#include <QtGlobal>

namespace brindlex {

void addJavaScriptFlags(const QByteArrayList& v8Flags)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (v8Flags.isEmpty() || flags.contains("--js-flags"))
        return;
    // Qt splits the variable at spaces, V8 its flags at any white space: a
    // tab keeps several V8 flags in the one engine flag.
    flags += " --js-flags=" + v8Flags.join('\t');
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

} // namespace brindlex
