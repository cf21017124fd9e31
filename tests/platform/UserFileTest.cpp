// Opening a user's file for reading: whatever the name leads to, the open
// returns at once, and what is not a regular file is said for what it is.

#include "platform/UserFile.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

QString message(const QString& key)
{
    return key + QStringLiteral(": %s");
}

TEST(UserFileTest, EachKindOfNameOpensOrIsNamedAtOnce)
{
    TempDir dir;
    const QString file = dir.write("movie.swf", "FWS");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.swf")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("zero.swf")));
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.swf")));
    // A socket cannot be opened at all; the open helper still says what it is.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.file("socket.swf"));
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        FileType type;
        int error;
        QString text;
    };
    const Case cases[] = {
        {"pipe.swf", FileType::Pipe, 0, "NotFilePipe: " + dir.file("pipe.swf")},
        {"zero.swf", FileType::CharacterDevice, 0, "NotFileDevice: " + dir.file("zero.swf")},
        {"folder.swf", FileType::Folder, 0, "NotFileFolder: " + dir.file("folder.swf")},
        {"socket.swf", FileType::Socket, 0, "NotFileSocket: " + dir.file("socket.swf")},
        {"missing.swf", FileType::Regular, ENOENT, "Cannot open file " + dir.file("missing.swf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UserFile opened = openUserFile(dir.file(c.name));
        EXPECT_FALSE(opened.isOpen());
        EXPECT_EQ(opened.refusal.type, c.type);
        EXPECT_EQ(opened.refusal.error, c.error);
        QFile qfile;
        EXPECT_EQ(errorOf([&] { openForReading(qfile, dir.file(c.name), message); }), c.text);
        EXPECT_FALSE(qfile.isOpen());
    }
    ::close(listener);

    const UserFile opened = openUserFile(file);
    ASSERT_TRUE(opened.isOpen());
    EXPECT_EQ(::fcntl(opened.fd.get(), F_GETFL) & O_NONBLOCK, 0) << "reads of the file block again";
    EXPECT_EQ(opened.info.st_size, 3);
    QFile qfile;
    openForReading(qfile, file, message);
    EXPECT_EQ(qfile.readAll(), "FWS");
    // A listing that typed the name skips the first look; the descriptor is still checked.
    EXPECT_EQ(openUserFile(QFile::encodeName(dir.file("pipe.swf")), {.listedAsFile = true}).refusal.type, FileType::Pipe);
}


// Without following a last link, for a path whose links were resolved; and
// open for a save in place, which takes only a regular file as well.
TEST(UserFileTest, LinksRefusedAndOpenForUpdate)
{
    TempDir dir;
    const QString file = dir.write("movie.swf", "FWS");
    ASSERT_TRUE(QFile::link(file, dir.file("link.swf")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("zero.swf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.swf")).constData(), 0644), 0);

    const auto unfollowed = [&](const char* name) { return openUserFile(QFile::encodeName(dir.file(name)), {.followLink = false}); };
    EXPECT_TRUE(unfollowed("movie.swf").isOpen());
    EXPECT_EQ(unfollowed("link.swf").refusal.error, ELOOP);
    EXPECT_EQ(unfollowed("zero.swf").refusal.error, ELOOP);
    EXPECT_EQ(unfollowed("pipe.swf").refusal.type, FileType::Pipe);

    QFile update;
    ASSERT_TRUE(openForUpdate(update, dir.file("link.swf")));
    ASSERT_TRUE(update.seek(1) && update.write("X", 1) == 1 && update.flush());
    update.close();
    EXPECT_EQ(TempDir::read(file), "FXS") << "written through the link, in place";
    for (const char* name : {"zero.swf", "pipe.swf", "missing.swf"}) {
        SCOPED_TRACE(name);
        QFile refused;
        EXPECT_FALSE(openForUpdate(refused, dir.file(name)));
    }
}

} // namespace
