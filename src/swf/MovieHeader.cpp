#include "swf/MovieHeader.h"

#include "platform/MessageFormat.h"
#include "swf/Reencode.h"
#include "swf/Reader.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QFile>
#include <vector>

namespace brindlex {

namespace {

AppError notFlash(const QString& path, const MessageLookup& messages)
{
    return AppError(formatMessage(messages(QStringLiteral("NotFlash")), path));
}

struct HeaderInFile {
    SwfSummary summary;
    char rate = 0;  // the rate's integer byte
    QByteArray rgb; // the colour bytes, when there is a colour
};

// The header of an uncompressed movie, read from the open `file`.
std::optional<HeaderInFile> readHeader(QFile& file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kSwfHeaderMaxBytes);
    // Signature exactly "FWS" (case matters); a length of 20 or less cannot be a movie.
    if (head.size() < 8 || !head.startsWith("FWS"))
        return std::nullopt;
    std::optional<SwfSummary> summary = ParseSwfHeader(head);
    if (!summary || summary->fileLength <= 20)
        return std::nullopt;
    HeaderInFile header{*summary, head[qsizetype(summary->frameRateOffset)], {}};
    header.summary.backgroundColourOffset = FindBackgroundColour(file, summary->firstTagOffset);
    if (header.summary.backgroundColourOffset) {
        QByteArray rgb;
        if (file.seek(*header.summary.backgroundColourOffset))
            rgb = file.read(3);
        if (rgb.size() == 3) {
            header.rgb = rgb;
            header.summary.backgroundColour =
                quint32(quint8(rgb[0])) | quint32(quint8(rgb[1])) << 8 | quint32(quint8(rgb[2])) << 16;
        } else {
            header.summary.backgroundColourOffset.reset();
        }
    }
    return header;
}

AppError movieChanged(const QString& path, const MessageLookup& messages)
{
    return AppError(formatMessage(messages(QStringLiteral("MovieChanged")), path));
}

bool isCompressedSignature(const QByteArray& signature)
{
    return signature == "CWS" || signature == "ZWS";
}

// The header of a compressed movie, read from the open `file` as `brindlex-cli
// info` reads it; the same refusals as for an uncompressed one.
std::optional<SwfSummary> readCompressedHeader(QFile& file)
{
    std::optional<SwfSummary> summary = ReadSwfSummary(file);
    if (!summary || summary->fileLength <= 20)
        return std::nullopt;
    return summary;
}

// The rate byte the text asks for, or InvalidNum.
char rateByte(const QString& text, const MessageLookup& messages)
{
    const char rate = char(quint8(ConvertFrameRateText(text)));
    if (rate == 0)
        throw AppError(messages(QStringLiteral("InvalidNum")));
    return rate;
}

// Writes the compressed movie open in `file` anew with the rate and colour
// changed, and renames it over the old one.
std::optional<FileStamp> saveCompressed(QFile& file, const QString& path, const std::optional<QString>& frameRateText,
                                        std::optional<quint32> colour, const MessageLookup& messages,
                                        const std::optional<FileStamp>& shown, const ReencodeProgress& progress)
{
    const std::optional<FileStamp> before = fileStamp(file);
    if (!before)
        throw AppError::streamReadError();
    const std::optional<SwfSummary> header = readCompressedHeader(file);
    if (!header)
        throw notFlash(path, messages);

    std::vector<MovieBytePatch> patches;
    if (frameRateText)
        patches.push_back({header->frameRateOffset, rateByte(*frameRateText, messages)});
    if (colour && header->backgroundColourOffset) {
        for (int i = 0; i < 3; ++i)
            patches.push_back({*header->backgroundColourOffset + i, char((*colour >> (8 * i)) & 0xFF)});
    }

    AtomicFile replacement(path);
    if (!replacement.open())
        throw AppError::unableToWrite(replacement.folder());
    QFile written;
    if (!written.open(replacement.handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle) || !file.seek(0))
        throw AppError::streamReadError();
    switch (ReencodeMovie(file, written, patches, progress)) {
    case ReencodeResult::Done: break;
    case ReencodeResult::Stopped: throw SaveStopped();
    case ReencodeResult::NotMovie:
    case ReencodeResult::BodyBroken: throw notFlash(path, messages);
    case ReencodeResult::ReadError: throw AppError::streamReadError();
    case ReencodeResult::WriteError: throw AppError::streamWriteError();
    }
    if (!written.flush())
        throw AppError::streamWriteError();
    written.close();
    switch (replacement.commitIfUnchanged(*before)) {
    case AtomicFile::Status::Done: break;
    case AtomicFile::Status::TargetChanged: throw movieChanged(path, messages);
    case AtomicFile::Status::Failed: throw AppError::streamWriteError();
    }
    return replacement.committedStamp();
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

MovieProperties ReadMovieHeader(const QString& path, const MessageLookup& messages,
                                const std::function<void()>& opened)
{
    QFile file;
    openForReading(file, path, messages);
    if (opened)
        opened();
    return ReadMovieHeader(file, path, messages);
}

MovieProperties ReadMovieHeader(QFile& file, const QString& path, const MessageLookup& messages)
{
    const std::optional<FileStamp> stamp = fileStamp(file);
    std::optional<SwfSummary> summary;
    const QByteArray signature = file.read(3);
    if (isCompressedSignature(signature)) {
        summary = readCompressedHeader(file);
    } else if (std::optional<HeaderInFile> header = readHeader(file)) {
        summary = header->summary;
    }
    if (!summary)
        throw notFlash(path, messages);
    const SwfSummary& s = *summary;
    return {s.fileLength,         s.version,   s.widthPixels, s.heightPixels, quint8(s.frameRate >> 8),
            s.backgroundColour, s.compression, file.size(),   stamp};
}

qint32 ConvertFrameRateText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i == text.size())
        return 0;
    bool hex = false;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    } else if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
        hex = true;
        ++i;
    } else if (text[i] == u'0' && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return 0;
    // Accumulated in 64 bits; any value beyond 32 bits is out of range either way.
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexDigit(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1);
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + quint64(digit);
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (hex)
        return qint32(quint32(value)); // two's complement
    if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    return negative ? qint32(-qint64(value)) : qint32(value);
}

std::optional<FileStamp> SaveMovieProperties(const QString& path, const std::optional<QString>& frameRateText,
                                             std::optional<quint32> colour, const MessageLookup& messages,
                                             const std::optional<FileStamp>& shown, const ReencodeProgress& progress)
{
    const FileStatus status = fileStatus(path);
    // Root may write anything: the owner's write bit is what marks a file read-only.
    if (status.exists && !status.ownerMayWrite)
        throw AppError::cannotOpenFile(path);
    QFile file;
    if (!status.isFile || !openForUpdate(file, path))
        throw AppError::cannotOpenFile(path);
    // Either form is saved only into the file that was shown: one replaced or
    // written since would have the user's change put on what they never saw.
    if (shown && fileStamp(file) != shown)
        throw movieChanged(path, messages);
    if (isCompressedSignature(file.read(3)))
        return saveCompressed(file, path, frameRateText, colour, messages, shown, progress);

    // The file may have changed since it was shown: take the offsets from what it holds now.
    const std::optional<HeaderInFile> header = readHeader(file);
    if (!header)
        throw notFlash(path, messages);

    struct Patch {
        qint64 offset;
        char now;
        char wanted;
    };
    std::vector<Patch> patches;
    if (frameRateText)
        patches.push_back({header->summary.frameRateOffset, header->rate, rateByte(*frameRateText, messages)});
    if (colour && header->summary.backgroundColourOffset) {
        for (int i = 0; i < 3; ++i)
            patches.push_back({*header->summary.backgroundColourOffset + i, header->rgb[i],
                               char((*colour >> (8 * i)) & 0xFF)});
    }
    // Unchanged bytes are left alone: a save touches only what the user changed.
    for (const Patch& patch : patches) {
        if (patch.now == patch.wanted)
            continue;
        if (!file.seek(patch.offset) || file.write(&patch.wanted, 1) != 1)
            throw AppError::streamWriteError();
    }
    if (!file.flush())
        throw AppError::streamWriteError();
    return fileStamp(file);
}

} // namespace brindlex
