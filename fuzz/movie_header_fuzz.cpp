// Movies come from anywhere (browser caches, old archives). The input is a
// frame-rate text and a colour, then the file's bytes. Beyond "no crash" the
// target checks what must always hold: the page's reading agrees with the
// preview's reader on the same bytes, and a save either refuses and leaves the
// file as it was, or changes at most the rate byte and three colour bytes of
// the movie (of the file, in place, for an uncompressed one; of the decoded
// movie, written anew in the same form, for a compressed one).

#include "swf/MovieHeader.h"
#include "swf/BodyStream.h"
#include "swf/Reader.h"
#include "platform/AppError.h"

#include <QBuffer>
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

// The movie a file's bytes decode to, header signature left as stored; the
// decoding stops at a bound so that a bomb costs the fuzzer nothing.
QByteArray decoded(QByteArray bytes, SwfBodyStream::State& end)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfBodyStream stream(device);
    QByteArray out = stream.header().mid(3);
    char buffer[4096];
    while (out.size() < (1 << 22)) {
        const qint64 got = stream.read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, qsizetype(got));
    }
    end = stream.state();
    return out;
}

int differingBytes(const QByteArray& a, const QByteArray& b)
{
    int differing = 0;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        differing += a[i] != b[i];
    return differing;
}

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
        // The page reads what the preview's reader (and `brindlex-cli info`) reads.
        const std::optional<SwfSummary> fromFile = ReadSwfSummary(scratchFile());
        require(fromFile.has_value());
        require(header->width == fromFile->widthPixels && header->height == fromFile->heightPixels);
        require(header->frameRate == fromFile->frameRate >> 8);
        require(header->backgroundColour == fromFile->backgroundColour);
        require(header->compression == fromFile->compression && header->fileLength == fromFile->fileLength);
        // An uncompressed movie: the same from its bytes in memory.
        if (bytes.startsWith("FWS"))
            require(summary.has_value() && header->backgroundColour == summary->backgroundColour);
        else
            require(bytes.startsWith("CWS") || bytes.startsWith("ZWS"));
    }

    bool saved = true;
    try {
        SaveMovieProperties(scratchFile(), rateText, colour, kMessages);
    } catch (const AppError&) {
        saved = false;
    }
    const QByteArray after = readFile();
    require(!saved || header); // a file the page refuses is never patched
    if (!saved) {
        require(after == bytes);
    } else if (bytes.startsWith("FWS")) {
        require(after.size() == bytes.size());
        require(differingBytes(after, bytes) <= 4);
    } else {
        // Written anew: the same form, and the same movie but for four bytes.
        SwfBodyStream::State before{}, now{};
        const QByteArray movieBefore = decoded(bytes, before);
        const QByteArray movieAfter = decoded(after, now);
        require(after.left(3) == bytes.left(3));
        // Reading: both stopped at the bound, past which the saved movie is not compared.
        require(before == now && (now == SwfBodyStream::State::End || now == SwfBodyStream::State::Reading));
        require(movieAfter.size() == movieBefore.size());
        require(differingBytes(movieAfter, movieBefore) <= 4);
    }
    return 0;
}
