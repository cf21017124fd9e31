/*
 * Builds a private shared-mime-info database from the system's freedesktop.org.xml and the
 * project's package file, compiled with update-mime-database. It then points XDG_DATA_HOME and
 * XDG_DATA_DIRS at that database and asks QMimeDatabase to type sample files by name and content.
 * The environment variables are set back at the end.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <gtest/gtest.h>

using brindlex::test::TempDir;

namespace {

// The file types the desktop entry names, as a file manager sees them once
// the package is installed: the system's descriptions and ours compiled into
// one database, as the package manager's trigger does.
TEST(MimeTypes, PlaylistsAndBundlesAreOursAndMoviesKeepTheSystemsType)
{
    TempDir data;
    // update-mime-database reads source files from share/mime/packages and writes the compiled
    // database one level up.
    ASSERT_TRUE(QDir().mkpath(data.file("share/mime/packages")));
    ASSERT_TRUE(QDir().mkpath(data.file("home")));
    ASSERT_TRUE(QFile::copy("/usr/share/mime/packages/freedesktop.org.xml",
                            data.file("share/mime/packages/freedesktop.org.xml")));
    // BRINDLEX_MIME_PACKAGE is supplied to the test by the build as a path.
    ASSERT_TRUE(QFile::copy(BRINDLEX_MIME_PACKAGE, data.file("share/mime/packages/brindlex.xml")));
    // execute returns the tool's exit code; the test needs 0.
    ASSERT_EQ(QProcess::execute("update-mime-database", {data.file("share/mime")}), 0);
    // Read before any other use of the database in this process.
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME"), savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.file("home")));
    // Limiting the data folders to the scratch tree keeps the system's installed database out of
    // the results.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.file("share")));

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    };
    // garbage.kvl is typed by its extension alone, and no-extension by its content. A .pls-style
    // file with File1 rather than SWFFile keeps audio/x-scpls. The same zip bytes give the bundle
    // type as .ruf but plain zip as .zip.
    const Case cases[] = {
        {"list.kvl", "[playlist]\r\nSWFTitle0=A\r\nSWFFile0=/m/a.swf\r\nNumberOfEntries=1\r\n", "application/x-pavanor-playlist"},
        {"garbage.kvl", "\x01\x02 not a playlist", "application/x-pavanor-playlist"},
        {"no-extension", "[playlist]\r\nNumberOfEntries=1\r\nSWFFile1=C:\\a.swf\r\n", "application/x-pavanor-playlist"},
        {"shoutcast", "[playlist]\nFile1=http://radio/stream\nNumberOfEntries=1\n", "audio/x-scpls"},
        {"movie.swf", "FWS\x06", "application/vnd.adobe.flash.movie"},
        {"compressed.swf", "CWS\x0a", "application/vnd.adobe.flash.movie"},
        {"game.ruf", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10) + "ruffle-bundle.toml", "application/x-ruffle-bundle"},
        {"game.zip", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10) + "ruffle-bundle.toml", "application/zip"},
    };
    QMimeDatabase types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = data.write("files/" + QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(types.mimeTypeForFile(path).name(), QLatin1String(c.type));
    }
    EXPECT_TRUE(types.mimeTypeForName("application/x-pavanor-playlist").inherits("text/plain"));
    EXPECT_TRUE(types.mimeTypeForName("application/x-ruffle-bundle").inherits("application/zip"));

    // A null saved value means the variable was unset, so it is unset again rather than set to
    // empty.
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedHome}, std::pair{"XDG_DATA_DIRS", savedDirs}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

} // namespace
