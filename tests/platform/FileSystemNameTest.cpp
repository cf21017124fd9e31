/*
 * Tests decodeFileName and encodeFileName, which turn raw file-name bytes into a QString and back
 * so that any byte sequence round-trips. It also tests openForReading, which opens a file by such
 * a decoded name. Valid UTF-8 must decode as QString::fromUtf8 would, and invalid sequences need
 * only come back byte for byte.
 */
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace brindlex;

namespace {

TEST(FileSystemNameTest, EveryNameComesBackByteForByte)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool validUtf8;
    };
    // Rows with validUtf8 false only have to round-trip, since their decoded text is not pinned by
    // this test.
    const Case cases[] = {
        {"ASCII", "plain name.swf", true},
        {"two, three and four byte forms", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x8e\xac", true},
        {"a byte that starts nothing", "a\xff" "b", false},
        {"a cut-off sequence", "\xe4\xb8", false},
        {"a cut-off sequence before ASCII", "\xe4\xb8/x", false},
        {"an overlong form", "\xc0\xaf", false},
        {"an encoded surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"a lone continuation byte", "\x80", false},
        {"GBK bytes", "\xd6\xd0\xce\xc4.swf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString decoded = decodeFileName(c.bytes);
        // Every row must encode back to exactly its input bytes.
        EXPECT_EQ(encodeFileName(decoded), c.bytes);
        if (c.validUtf8) {
            EXPECT_EQ(decoded, QString::fromUtf8(c.bytes));
        }
    }
}

TEST(FileSystemNameTest, ASurrogateDecodingCannotMakeBecomesTheReplacementCharacter)
{
    // These QStrings hold lone surrogates, which the test name says decodeFileName never yields.
    // Each one encodes as the replacement character's three bytes, and the following 'x' is kept.
    EXPECT_EQ(encodeFileName(QString(QChar(0xD800)) + QLatin1Char('x')), QByteArray("\xef\xbf\xbdx"));
    EXPECT_EQ(encodeFileName(QString(QChar(0xDC10))), QByteArray("\xef\xbf\xbd"));
}

TEST(FileSystemNameTest, OpensANameThatIsNotUtf8)
{
    test::TempDir dir;
    // The file is created through POSIX open with a byte name that is not UTF-8, so the name
    // reaches the file system without Qt's own name conversion.
    const QByteArray path = QFile::encodeName(dir.path()) + "/\xff\xfe.swf";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "FWS", 3), 3);
    ::close(fd);

    QFile file;
    ASSERT_TRUE(openForReading(file, decodeFileName(path)));
    EXPECT_EQ(file.readAll(), "FWS");
    QFile missing;
    // A name that does not exist makes openForReading return false.
    EXPECT_FALSE(openForReading(missing, decodeFileName(path + "x")));
    ::unlink(path.constData());  // QDir cannot remove a name it cannot decode
}

} // namespace
