// Dropped URL lists: any bytes give absolute local paths without a zero, and
// those paths, dragged out again, come back the same.

#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList paths = brindlex::localPathsFromUriList(bytes);
    for (const QString& path : paths) {
        const QByteArray name = brindlex::encodeFileName(path);
        if (!name.startsWith('/') || name.contains('\0'))
            __builtin_trap();
    }
    if (brindlex::localPathsFromUriList(brindlex::uriListFromPaths(paths)) != paths)
        __builtin_trap();
    return 0;
}
