#pragma once

// The body of a reply to the player page, read from a file as the engine
// asks for it. The engine reads a reply on its own thread, so a large file
// is never read whole, nor on the window's thread; and no more than the
// size the file had when it was opened is given, so a file that grows while
// it is read cannot make the reply endless.

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QWebEngineUrlRequestJob;

namespace brindlex {

class FileReply : public QIODevice {
public:
    // Takes the open descriptor `fd` of a regular file of `size` bytes.
    FileReply(int fd, qint64 size, QObject* parent);
    ~FileReply() override;

    [[nodiscard]] qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int m_fd;
    qint64 m_size;
};

// The MIME type a reply of file `name` is sent with.
[[nodiscard]] QByteArray replyTypeOf(const QString& name);

// Replies to `job` with the open regular file `fd` of `size` bytes.
void replyWithFile(QWebEngineUrlRequestJob* job, int fd, qint64 size, const QString& name);

} // namespace brindlex
