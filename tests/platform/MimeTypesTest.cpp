#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <gtest/gtest.h>

using brindlex::test::TempDir;

namespace {

// The file types the desktop entry names, as a file manager sees them once
// the package's MIME description is installed beside the system's.
TEST(MimeTypes, PlaylistsAreOursAndMoviesKeepTheSystemsType)
{
    TempDir data;
    ASSERT_TRUE(QDir().mkpath(data.file("mime/packages")));
    ASSERT_TRUE(QFile::copy(BRINDLEX_MIME_PACKAGE, data.file("mime/packages/brindlex.xml")));
    // Read before any other use of the database in this process.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    };
    const Case cases[] = {
        {"list.kvl", "[playlist]\r\nSWFTitle0=A\r\nSWFFile0=/m/a.swf\r\nNumberOfEntries=1\r\n", "application/x-pavanor-playlist"},
        {"garbage.kvl", "\x01\x02 not a playlist", "application/x-pavanor-playlist"},
        {"no-extension", "[playlist]\r\nNumberOfEntries=1\r\nSWFFile1=C:\\a.swf\r\n", "application/x-pavanor-playlist"},
        {"shoutcast", "[playlist]\nFile1=http://radio/stream\nNumberOfEntries=1\n", "audio/x-scpls"},
        {"movie.swf", "FWS\x06", "application/vnd.adobe.flash.movie"},
        {"compressed.swf", "CWS\x0a", "application/vnd.adobe.flash.movie"},
    };
    QMimeDatabase types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = data.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(types.mimeTypeForFile(path).name(), QLatin1String(c.type));
    }
    EXPECT_TRUE(types.mimeTypeForName("application/x-pavanor-playlist").inherits("text/plain"));

    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace
