// File names: any bytes decode to a text that encodes back to the same bytes.

#include "platform/FileSystemName.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = brindlex::decodeFileName(bytes);
    if (name.size() > bytes.size() || brindlex::encodeFileName(name) != bytes)
        __builtin_trap();
    return 0;
}
