// Movies come from anywhere (browser caches, old archives). The input is a
// frame-rate text and a colour, then the file's bytes. Beyond "no crash" the
// target checks what must always hold: the page's reading agrees with the
// preview's reader on the same bytes, and a save either refuses and leaves the
// file as it was, or changes at most the rate byte and three colour bytes,
// never the file's length.

#include "movie/MovieHeader.h"
#include "movie/SwfReader.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <unistd.h>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const QString& scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/movie_header_fuzz_%1.swf").arg(getpid());
    return path;
}

void writeFile(const QByteArray& bytes)
{
    QFile file(scratchFile());
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
}

QByteArray readFile()
{
    QFile file(scratchFile());
    require(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

const MessageLookup kMessages = [](const QString& key) { return key; };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString rateText = QString::fromStdString(input.ConsumeRandomLengthString(12));
    const quint32 colour = input.ConsumeIntegral<quint32>() & 0xFFFFFF;
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    writeFile(bytes);

    std::optional<MovieProperties> header;
    try {
        header = ReadMovieHeader(scratchFile(), kMessages);
    } catch (const AppError&) {
    }
    const std::optional<SwfSummary> summary = ParseSwfSummary(bytes);
    if (header) {
        require(bytes.startsWith("FWS") && summary);
        require(header->width == summary->widthPixels && header->height == summary->heightPixels);
        require(header->frameRate == summary->frameRate >> 8);
        require(header->backgroundColour == summary->backgroundColour);
        const std::optional<SwfSummary> fromFile = ReadSwfSummary(scratchFile());
        require(fromFile && fromFile->backgroundColour == summary->backgroundColour);
    }

    bool saved = true;
    try {
        SaveMovieProperties(scratchFile(), rateText, colour, kMessages);
    } catch (const AppError&) {
        saved = false;
    }
    const QByteArray after = readFile();
    require(after.size() == bytes.size());
    int differing = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        differing += after[i] != bytes[i];
    require(saved ? differing <= 4 : differing == 0);
    require(!saved || header); // a file the page refuses is never patched
    return 0;
}
