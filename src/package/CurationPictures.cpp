#include "package/CurationPictures.h"

#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "platform/UserFile.h"
#include "swf/MovieHeader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace brindlex {

namespace {

// The thumbnailer ends itself after a minute; this is the caller's guard on top.
constexpr int kDrawTimeoutMs = 90000;
constexpr qint64 kMaxPictureBytes = qint64(32) << 20;

} // namespace

DrawnPictures drawCurationPictures(const QString& thumbnailer, const QString& movie, const MessageLookup& messages)
{
    DrawnPictures drawn;
    int size = kLargestPicture;
    try {
        const MovieProperties header = ReadMovieHeader(movie, messages);
        size = std::clamp(int(std::max(header.width, header.height)), kSmallestPicture, kLargestPicture);
    } catch (const AppError&) {
        // The thumbnailer says what is wrong with the movie.
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        drawn.note = QStringLiteral("No pictures: no room for them could be made.");
        return drawn;
    }
    const QString output = scratch.filePath(QStringLiteral("picture.png"));
    QProcess process;
    process.setProgram(thumbnailer);
    // As a file:// URI, which carries every byte of a name that is not UTF-8;
    // a path would reach the thumbnailer re-encoded, naming another file.
    process.setArguments({QStringLiteral("--size"), QString::number(size), QString::fromLatin1(fileUri(movie)), output});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    const bool started = process.waitForStarted();
    const bool finished = started && process.waitForFinished(kDrawTimeoutMs);
    if (started && !finished)
        process.kill();
    QFile picture;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && openForReading(picture, output) && picture.size() <= kMaxPictureBytes) {
        drawn.pictures.screenshot = picture.readAll();
        drawn.pictures.logo = drawn.pictures.screenshot;
    }
    if (drawn.pictures.screenshot.isEmpty()) {
        // Its own messages only; the engine's log lines say nothing to a curator.
        QString reason;
        for (const QByteArray& line : (started ? process.readAllStandardError() : QByteArray()).split('\n')) {
            if (line.startsWith("brindlex-thumbnailer: "))
                reason = QString::fromLocal8Bit(line.mid(22)).trimmed();
        }
        drawn.note = QStringLiteral("No pictures: the player could not draw the movie%1.")
                         .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
    return drawn;
}

} // namespace brindlex
