// Movies reach the preview from browser caches and downloads, cut short or
// damaged. The input is a limit for the prefix, then a file's bytes. Beyond
// "no crash", the target checks what must always hold: the prefix keeps to
// its limit, an uncompressed movie's prefix is the file's own first bytes,
// and a summary only comes from a movie signature it names correctly.

#include "movie/SwfReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The reader takes a path: one scratch file per fuzzing process, in memory.
QString scratchFile()
{
    static const QString path = QStringLiteral("/dev/shm/swf_reader_fuzz-%1.swf").arg(getpid());
    return path;
}

void checkSummary(const QByteArray& bytes, const std::optional<SwfSummary>& summary)
{
    if (!summary)
        return;
    require(bytes.size() >= 9 && bytes[1] == 'W' && bytes[2] == 'S');
    const SwfCompression expected = bytes[0] == 'F'   ? SwfCompression::None
                                    : bytes[0] == 'C' ? SwfCompression::Zlib
                                                      : SwfCompression::Lzma;
    require(bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z');
    require(summary->compression == expected);
    require(summary->version == quint8(bytes[3]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const qsizetype limit = input.ConsumeIntegralInRange<qsizetype>(0, 1 << 16);
    const QByteArray file = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    // The parser alone, on the bytes as they stand.
    checkSummary(file, ParseSwfSummary(file));

    {
        QFile out(scratchFile());
        require(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(out.write(file) == file.size());
    }
    const QByteArray prefix = ReadUncompressedPrefix(scratchFile(), limit);
    require(prefix.isEmpty() || prefix.size() >= 8);
    require(prefix.size() <= qMax<qsizetype>(limit, 8));
    if (!prefix.isEmpty()) {
        require(prefix.left(8) == file.left(8));
        if (file[0] == 'F')
            require(prefix == file.left(qMax<qsizetype>(limit, 8)));
    }
    checkSummary(prefix, ParseSwfSummary(prefix));
    return 0;
}
