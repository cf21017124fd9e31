/*
 * Exports a game, a movie together with the files it loads, as a player bundle or a curation, each
 * written either as one archive file or as a folder, and reads the result back through an external
 * Python reader to check names, metadata and hashes. exportGame gathers the files through the
 * movie-file rules, lays them out for the package kind and writes them. Tests also call
 * gatherGameFiles, layoutOf and writePackage separately, so a file can change between gathering
 * and writing. Other tests cover titles from the movie's metadata, host folders of a dump, names
 * that are not UTF-8, refused names, cleanup after failures, refused targets and unique batch
 * target names.
 */
#include "package/GameExport.h"
#include "package/PackageOutput.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "support/MovieCode.h"
#include "support/MovieTree.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

// Every message comes out as its own key, so no check depends on translated text.
const MessageLookup kMessages = [](const QString& key) { return key; };

// A movie whose first frame loads `names`, titled `title` (XML text) in its metadata when given.
QByteArray loaderMovie(const std::vector<QByteArray>& names, const QByteArray& title = {})
{
    // Without a title the movie carries no metadata tag.
    if (title.isEmpty())
        return test::code::loaderMovie(names);
    // The title sits in the dc:title element of an RDF metadata tag; since it is XML text,
    // entities such as &amp; must come out decoded in the package.
    return test::code::loaderMovie(
        names, {test::SwfTag::metadata("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                       "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                       "<dc:title>" + title + "</dc:title></rdf:Description></rdf:RDF>")});
}

// The package as zipfile, tomllib and PyYAML read it.
QJsonObject readBack(const QString& package)
{
    // Runs the reader script whose path the build defines; its standard output is one JSON object
    // with the keys names, toml, yaml and sha256 used below, and its standard error is printed
    // when it fails.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(BRINDLEX_PACKAGE_READER), package});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QStringList namesOf(const QJsonObject& package)
{
    QStringList names;
    for (const QJsonValue& name : package[QStringLiteral("names")].toArray())
        names << name.toString();
    return names;
}

// Hex SHA-256, compared with the reader's hash of the packed bytes to show a file is packed
// unchanged.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Default options apart from kind and whole folders, and no names asked at run time.
ExportReport exportTo(const QString& movie, const QString& target, PackageKind kind, bool wholeFolders = false)
{
    ExportOptions options;
    options.kind = kind;
    options.wholeFolders = wholeFolders;
    return exportGame(movie, target, options, {}, kMessages);
}

// A loader with a child movie and a data file, naming one file that is not there.
struct LoaderGame {
    // Members are built in declaration order, so dir must come first: every path below is written
    // through it.
    TempDir dir;
    // The loader asks for three names, but gone.xml is never written, so each export reports it as
    // missing.
    QString loader = dir.write(QStringLiteral("games/loader.swf"),
                               loaderMovie({"level2.swf", "data/config.xml", "gone.xml"},
                                           "Loader &amp; Child: &quot;one&quot;"));
    QByteArray child = loaderMovie({});
    QString childPath = dir.write(QStringLiteral("games/level2.swf"), child);
    QString config = dir.write(QStringLiteral("games/data/config.xml"), "<config/>");
};

// A dump of two hosts: the game's own and the one its library is served from.
struct TwoHostDump {
    TempDir dir;
    // The start movie asks for an address on another host and for a relative name in its own
    // folder.
    QString start = dir.write(QStringLiteral("dump/games.example.org/arcade/start.swf"),
                              loaderMovie({"http://cdn.example.net/shared/lib.swf", "level2.swf"}));
    QString level = dir.write(QStringLiteral("dump/games.example.org/arcade/level2.swf"), loaderMovie({}));
    QString lib = dir.write(QStringLiteral("dump/cdn.example.net/shared/lib.swf"), loaderMovie({}));
};

} // namespace

TEST(GameExport, LoaderWithChildRoundTripsAsBundleZipAndFolder)
{
    LoaderGame game;
    // A .ruf target gives an archive and a target with no extension gives a folder; both must read
    // back the same.
    for (const QString& name : {QStringLiteral("loader.ruf"), QStringLiteral("loader-folder")}) {
        SCOPED_TRACE(name.toStdString());
        const QString target = game.dir.file(name);
        const ExportReport report = exportTo(game.loader, target, PackageKind::PlayerBundle);
        // The loader, level2.swf and config.xml; gone.xml is counted as missing instead.
        EXPECT_EQ(report.game.files.size(), 3u);
        ASSERT_EQ(report.game.missing.size(), 1u);
        EXPECT_EQ(report.game.missing.front().name, "gone.xml");

        const QJsonObject package = readBack(target);
        EXPECT_EQ(namesOf(package), (QStringList{"content/data/config.xml", "content/level2.swf", "content/loader.swf",
                                                 "ruffle-bundle.toml"}));
        const QJsonObject bundle = package["toml"].toObject()["bundle"].toObject();
        // The entities in the metadata title come out decoded.
        EXPECT_EQ(bundle["name"].toString(), QStringLiteral("Loader & Child: \"one\""));
        EXPECT_EQ(bundle["url"].toString(), QStringLiteral("file:///loader.swf"));
        EXPECT_EQ(package["sha256"].toObject()["content/level2.swf"].toString(), sha256(game.child));
    }
}

TEST(GameExport, LoaderCurationKeepsItsFilesUnderTheLocalHostAndNotesWhatIsMissing)
{
    LoaderGame game;
    const QString target = game.dir.file(QStringLiteral("loader.zip"));
    (void)exportTo(game.loader, target, PackageKind::Curation);
    const QJsonObject package = readBack(target);
    EXPECT_EQ(namesOf(package), (QStringList{"content/localflash/data/config.xml", "content/localflash/level2.swf",
                                             "content/localflash/loader.swf", "meta.yaml"}));
    const QJsonObject meta = package["yaml"].toObject();
    EXPECT_EQ(meta["Title"].toString(), QStringLiteral("Loader & Child: \"one\""));
    EXPECT_EQ(meta["Platform"].toString(), QStringLiteral("Flash"));
    EXPECT_EQ(meta["Launch Command"].toString(), QStringLiteral("http://localflash/loader.swf"));
    // A movie outside any dump has no source address, so Source is present but null.
    EXPECT_TRUE(meta["Source"].isNull());
    // Every field of the format is there, known or not.
    for (const char* field : {"Alternate Titles", "Library", "Developer", "Publisher", "Status", "Application Path",
                              "Original Description", "Game Notes", "Tags"})
        EXPECT_TRUE(meta.contains(QLatin1String(field))) << field;
    // The missing name is written into the curation notes.
    EXPECT_TRUE(meta["Curation Notes"].toString().contains(QStringLiteral("gone.xml")));
    // No player was given to draw the pictures: the notes say so.
    EXPECT_TRUE(meta["Curation Notes"].toString().contains(QStringLiteral("No pictures")));
}

TEST(GameExport, TwoHostDumpKeepsItsHostFolders)
{
    TwoHostDump dump;
    const QString bundlePath = dump.dir.file(QStringLiteral("start.ruf"));
    const ExportReport report = exportTo(dump.start, bundlePath, PackageKind::PlayerBundle);
    // The host comes from the folder the movie sits in, and only the absolute address it asked for
    // is listed among addresses.
    EXPECT_EQ(report.game.host, QStringLiteral("games.example.org"));
    EXPECT_EQ(report.game.addresses, QList<QByteArray>{"http://cdn.example.net/shared/lib.swf"});
    const QJsonObject bundle = readBack(bundlePath);
    EXPECT_EQ(namesOf(bundle), (QStringList{"content/cdn.example.net/shared/lib.swf",
                                            "content/games.example.org/arcade/level2.swf",
                                            "content/games.example.org/arcade/start.swf", "ruffle-bundle.toml"}));
    // The bundle keeps the host folders, so its start address points into the game's own host
    // folder.
    EXPECT_EQ(bundle["toml"].toObject()["bundle"].toObject()["url"].toString(),
              QStringLiteral("file:///games.example.org/arcade/start.swf"));

    const QString curationPath = dump.dir.file(QStringLiteral("start-curation"));
    (void)exportTo(dump.start, curationPath, PackageKind::Curation);
    const QJsonObject curation = readBack(curationPath);
    EXPECT_TRUE(namesOf(curation).contains(QStringLiteral("content/cdn.example.net/shared/lib.swf")));
    EXPECT_TRUE(namesOf(curation).contains(QStringLiteral("content/games.example.org/arcade/start.swf")));
    const QJsonObject meta = curation["yaml"].toObject();
    // A curation launches the movie by its real address and records that address as the source.
    EXPECT_EQ(meta["Launch Command"].toString(), QStringLiteral("http://games.example.org/arcade/start.swf"));
    EXPECT_EQ(meta["Source"].toString(), QStringLiteral("http://games.example.org/arcade/start.swf"));
}

TEST(GameExport, MovieOfADumpThatLoadsNothingStillKeepsItsHost)
{
    TempDir dir;
    const QString movie = dir.write(QStringLiteral("dump/games.example.org/arcade/solo.swf"), loaderMovie({}));
    const QString target = dir.file(QStringLiteral("solo.zip"));
    (void)exportTo(movie, target, PackageKind::Curation);
    const QJsonObject package = readBack(target);
    // The host folder is kept even when no other file or address shows which host it was.
    EXPECT_EQ(namesOf(package), (QStringList{"content/games.example.org/arcade/solo.swf", "meta.yaml"}));
}

TEST(GameExport, NamesThatAreNotUtf8AreEscapedInTheAddressAndKeptAsBytes)
{
    test::TreeScratch dir;
    // 0xe9 stands alone here, so these names are Latin-1 bytes and not valid UTF-8.
    const QByteArray childName = "niv\xe9" "au.swf";
    const QString movie = decodeFileName(dir.write("g/d\xe9" "part.swf", loaderMovie({childName})));
    dir.write("g/" + childName, loaderMovie({}));
    const QString target = dir.file(QStringLiteral("latin.ruf"));
    const ExportReport report = exportTo(movie, target, PackageKind::PlayerBundle);
    EXPECT_EQ(report.game.files.size(), 2u);
    const QJsonObject package = readBack(target);
    // In the address the byte is percent-escaped as %E9.
    EXPECT_EQ(package["toml"].toObject()["bundle"].toObject()["url"].toString(),
              QStringLiteral("file:///d%E9part.swf"));
    // The packed name keeps the raw byte; the reader's output is compared as the Latin-1 reading
    // of those bytes.
    EXPECT_TRUE(namesOf(package).contains(QString::fromLatin1("content/niv\xe9" "au.swf")));
}

TEST(GameExport, OnlyWhatTheRulesAnswerIsPacked)
{
    TempDir dir;
    dir.write(QStringLiteral("private.txt"), "secret");
    dir.write(QStringLiteral("game/.secret/config.xml"), "<token/>");
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("private.txt")), dir.file(QStringLiteral("game/link.txt"))));
    const QString movie = dir.write(QStringLiteral("game/main.swf"),
                                    loaderMovie({"../private.txt", "/tmp/elsewhere.xml", ".secret/config.xml",
                                                 "link.txt"}));
    // Names built at run time reach the package through what the movie asked for while it played.
    dir.write(QStringLiteral("game/runtime/level3.swf"), loaderMovie({}));
    const QString target = dir.file(QStringLiteral("main.ruf"));
    ExportOptions options;
    const ExportReport report =
        exportGame(movie, target, options, {"runtime/level3.swf", ".secret/config.xml"}, kMessages);
    // The rules refuse the climb out of the folder, the absolute path, the hidden folder and the
    // link leading out of the game folder.
    EXPECT_EQ(report.game.refused.size(), 4u);
    // With or without whole folders, the package holds only the movie and the name asked for at
    // run time: the hidden folder, the link and the private file never get in.
    for (const char* whole : {"whole", "not whole"}) {
        SCOPED_TRACE(whole);
        const QString wholeTarget = dir.file(QStringLiteral("whole.ruf"));
        options.wholeFolders = QByteArray(whole) == "whole";
        (void)exportGame(movie, options.wholeFolders ? wholeTarget : target, options, {"runtime/level3.swf"}, kMessages);
        EXPECT_EQ(namesOf(readBack(options.wholeFolders ? wholeTarget : target)),
                  (QStringList{"content/main.swf", "content/runtime/level3.swf", "ruffle-bundle.toml"}));
    }
}

// Each failure leaves no package and no scratch file beside where it would be.
TEST(GameExport, AFailedExportLeavesNothingBehind)
{
    LoaderGame game;
    QDir().mkpath(game.dir.file(QStringLiteral("out")));
    const QString zipTarget = game.dir.file(QStringLiteral("out/loader.ruf"));
    const QString folderTarget = game.dir.file(QStringLiteral("out/loader"));

    for (const QString& target : {zipTarget, folderTarget}) {
        SCOPED_TRACE(target.toStdString());
        // A file that changes in place after it was gathered, its times put back.
        const GameFiles files = gatherGameFiles(game.loader, {}, false);
        TempDir::rewriteKeepingTimes(game.childPath, QByteArray(game.child.size(), 'x'));
        EXPECT_THROW(writePackage(layoutOf(files, PackageKind::PlayerBundle, {}, {}), PackageKind::PlayerBundle,
                                  target),
                     AppError);
        // After the throw, out/ holds nothing at all, hidden scratch files included.
        EXPECT_TRUE(QDir(game.dir.file(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        TempDir::rewriteKeepingTimes(game.childPath, game.child);
    }

    // A write that fails half way, as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // One MiB of noise, packed because whole folders is on, is far above the 256 KiB limit set
    // below.
    game.dir.write(QStringLiteral("games/big.bin"), test::noiseBytes(1 << 20, 7));
    for (const QString& target : {zipTarget, folderTarget}) {
        SCOPED_TRACE(target.toStdString());
        rlimit small = old;
        small.rlim_cur = 256 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_THROW(exportTo(game.loader, target, PackageKind::PlayerBundle, true), AppError);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(QDir(game.dir.file(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST(GameExport, TargetsThatWouldHarmTheUsersFilesAreRefused)
{
    LoaderGame game;
    const auto before = TempDir::filesBelow(game.dir.path());
    // A folder package inside the game's own folder would be packed next time.
    EXPECT_THROW(exportTo(game.loader, game.dir.file(QStringLiteral("games/pack")), PackageKind::PlayerBundle), AppError);
    EXPECT_THROW(exportTo(game.loader, game.dir.file(QStringLiteral("games/pack.ruf")), PackageKind::PlayerBundle, true),
                 AppError);
    // A folder of the user's that is no package is never replaced.
    game.dir.write(QStringLiteral("notes/todo.txt"), "keep me");
    const auto withNotes = TempDir::filesBelow(game.dir.path());
    // Refused, and the notes folder is left exactly as it was.
    EXPECT_THROW(exportTo(game.loader, game.dir.file(QStringLiteral("notes")), PackageKind::PlayerBundle), AppError);
    EXPECT_EQ(TempDir::filesBelow(game.dir.path()), withNotes);
    // A folder package of the same kind is replaced whole.
    const QString again = game.dir.file(QStringLiteral("again"));
    (void)exportTo(game.loader, again, PackageKind::PlayerBundle);
    (void)exportTo(game.loader, again, PackageKind::PlayerBundle);
    // The second export replaces the first folder package whole, leaving the same four names.
    EXPECT_EQ(namesOf(readBack(again)).size(), 4);
    // Of all these exports only the notes file was added, so the refused targets and the exports
    // into again left nothing else below the scratch folder.
    EXPECT_EQ(before.size() + 1, withNotes.size());
}

TEST(GameExport, BatchTargetsAreUniqueInTheirFolder)
{
    // One movie with a target file keeps it; with no target, the movie's base name and the kind's
    // extension go into the working folder.
    EXPECT_EQ(packageTargets({"/a/x.swf"}, "/o/y.ruf", PackageKind::PlayerBundle, "/cwd"), QStringList{"/o/y.ruf"});
    EXPECT_EQ(packageTargets({"/a/x.swf"}, {}, PackageKind::Curation, "/cwd"), QStringList{"/cwd/x.zip"});
    // Several movies with a folder target each get a file there; a second x.swf becomes "x
    // (2).ruf" so no two targets clash.
    EXPECT_EQ(packageTargets({"/a/x.swf", "/b/x.swf", "/c/y.swf"}, "/o", PackageKind::PlayerBundle, "/cwd"),
              (QStringList{"/o/x.ruf", "/o/x (2).ruf", "/o/y.ruf"}));
}
