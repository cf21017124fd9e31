// The preview's reader takes any file it is shown, compressed or not: a zlib
// body that does not inflate, an LZMA header that lies about its sizes, a tag
// list that runs off the end. The input is the file's bytes. Beyond "no
// crash", what the reader finds must lie inside what it read.

#include "swf/Reader.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/swf_reader_fuzz_%1.swf").arg(getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(file.write(bytes) == bytes.size());
    }
    const QByteArray prefix = ReadUncompressedPrefix(path, 1 << 16);
    require(prefix.isEmpty() || prefix.left(8) == bytes.left(8));
    const std::optional<SwfSummary> fromFile = ReadSwfSummary(path);
    const std::optional<SwfSummary> fromPrefix = ParseSwfSummary(prefix);
    if (fromPrefix) {
        require(fromFile.has_value());
        require(fromFile->frameCount == fromPrefix->frameCount && fromFile->frameRate == fromPrefix->frameRate);
        require(fromFile->widthPixels == fromPrefix->widthPixels);
        if (fromPrefix->backgroundColourOffset)
            require(*fromPrefix->backgroundColourOffset + 3 <= prefix.size());
    }
    (void)ParseSwfSummary(bytes);
    return 0;
}
