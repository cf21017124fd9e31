/*
 * Serves a file to the web engine as a reply body. FileReply reads the descriptor it owns by
 * position, never past the size it was given, and closes it when destroyed. replyTypeOf picks the
 * MIME type from the name's ending, and replyWithFile ties both to a job.
 */
#include "preview/FileReply.h"

#include <QWebEngineUrlRequestJob>
#include <cerrno>
#include <unistd.h>

namespace brindlex {

FileReply::FileReply(int fd, qint64 size, QObject* parent) : QIODevice(parent), m_fd(fd), m_size(size)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FileReply::~FileReply()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 FileReply::readData(char* data, qint64 maxSize)
{
    // pread reads at the device's own position, so the descriptor's offset is never moved; an
    // EINTR retries, and any other error ends the reply.
    const qint64 left = m_size - pos();
    if (left <= 0)
        return -1;
    for (;;) {
        const ssize_t got = ::pread(m_fd, data, size_t(std::min(maxSize, left)), off_t(pos()));
        if (got >= 0)
            return got == 0 ? -1 : got; // cut short since it was opened: the reply ends there
        if (errno != EINTR)
            return -1;
    }
}

QByteArray replyTypeOf(const QString& name)
{
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html"},       {".js", "text/javascript"}, {".wasm", "application/wasm"},
        {".swf", "application/x-shockwave-flash"}, {".xml", "text/xml"}, {".txt", "text/plain"},
        {".json", "application/json"}, {".png", "image/png"},      {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},      {".gif", "image/gif"},      {".mp3", "audio/mpeg"},
        {".flv", "video/x-flv"},
    };
    for (const auto& [extension, type] : types) {
        // The first matching ending wins, in any letter case; a name with no listed ending is sent
        // as generic binary data.
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return type;
    }
    return "application/octet-stream";
}

void replyWithFile(QWebEngineUrlRequestJob* job, int fd, qint64 size, const QString& name)
{
    // A child of the job: it goes with the job, which the engine ends.
    job->reply(replyTypeOf(name), new FileReply(fd, size, job));
}

} // namespace brindlex
