// Writes the fuzz targets' seeds into fuzz/seeds/<target>/: the shipped
// language files, playlists written by the playlist save, the given real
// movies with their uncompressed and LZMA forms, every projector layout and
// cache entries of both browsers, built by the test fixtures. Targets that
// read a few values before the file's bytes get them in front, the way the
// target takes them apart, so that mutations start from meaningful values.
//
//   make_fuzz_seeds <fuzz/seeds> <language folder> <movie.swf>...
//
// Run by hand when a fixture or a target's input layout changes; the output
// is kept in the repository so that fuzzing needs no test build.

#include "swf/Reader.h"
#include "platform/FileSystemName.h"
#include "playlist/PlaylistFile.h"
#include "support/CacheFixture.h"
#include "support/ProjectorFixture.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace brindlex;
using namespace brindlex::test;

namespace {

QString g_seeds;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeSeed(const QString& target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_seeds + '/' + target;
    QDir().mkpath(folder);
    QFile file(folder + '/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

// A text as FuzzedDataProvider::ConsumeRandomLengthString takes it: a
// backslash followed by another byte ends it, a doubled one stands for itself.
QByteArray providerString(QByteArray text)
{
    text.replace("\\", "\\\\");
    return text + "\\;";
}

struct Movie {
    QString name; // without extension
    QByteArray bytes;
};

// The real movie and, for a compressed one, its FWS and ZWS forms.
std::vector<Movie> movieForms(const QString& path)
{
    const QString base = QFileInfo(path).completeBaseName();
    const QByteArray bytes = readFile(path);
    std::vector<Movie> forms{{base, bytes}};
    if (!bytes.startsWith("FWS")) {
        QByteArray fws = ReadUncompressedPrefix(path, qsizetype(1) << 26);
        if (fws.size() < 8)
            throw std::runtime_error("cannot decode " + path.toStdString());
        fws[0] = 'F';
        forms.push_back({base + ".fws", fws});
        if (!bytes.startsWith("ZWS"))
            forms.push_back({base + ".zws", compressZws(fws)});
    }
    return forms;
}

void languageSeeds(const QString& languageFolder)
{
    const QDir folder(languageFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)) {
        const QByteArray file = readFile(folder.filePath(name));
        writeSeed("ini_reader_fuzz", name, file);
        // One name to ask for and write, then the file; the last byte picks one name.
        writeSeed("ini_reader_fuzz", name + ".language",
                  providerString("Info") + providerString("Language") + providerString("Deutsch") + file + '\0');
        // Four names: a message, a caption, a font number and a new section.
        writeSeed("ini_reader_fuzz", name + ".four",
                  providerString("Messages") + providerString("NotFlash") + providerString("%s is no movie")
                      + providerString("frmBrindlex") + providerString("tsAbout.Caption") + providerString("\"About\"")
                      + providerString("Font") + providerString("FontSize") + providerString("0x0A")
                      + providerString("FileLocate") + providerString("Help") + providerString("help-eng.html")
                      + file + '\3');
    }
}

void playlistSeeds()
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary folder");
    std::vector<std::pair<QString, QByteArray>> playlists;
    const auto save = [&](const QString& name, const QByteArray& before, const MovieRows& rows) {
        const QString path = scratch.filePath(name);
        if (!before.isNull()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
                throw std::runtime_error("cannot write " + path.toStdString());
        }
        SavePlaylistFile(path, rows);
        playlists.emplace_back(name, readFile(path));
    };
    save("saved.kvl", QByteArray(),
         {{QStringLiteral("Sound test"), QStringLiteral("/home/ann/Movies/soundmanager2.swf")},
          {QString(), QStringLiteral("/home/ann/Movies/clip board/ZeroClipboard.swf")},
          {QStringLiteral("动画 片"), QStringLiteral("/home/ann/动画/video-js.swf")}});
    // A name that is not UTF-8 is saved as its bytes.
    save("undecoded-name.kvl", QByteArray(),
         {{QStringLiteral("Latin-1 name"), decodeFileName(QByteArray("/home/ann/caf\xe9.swf"))},
          {QString(), QStringLiteral("/home/ann/b.swf")}});
    // The Windows program's file, in its code page, with the player's own keys.
    save("windows.kvl",
         "[Player]\r\nVolume=80\r\n[playlist]\r\nShuffle=0\r\nNumberOfEntries=2\r\n"
         "SWFTitle0=\xb6\xaf\xbb\xad\r\nSWFFile0=C:\\Movies\\a.swf\r\nSWFTitle1=\r\nSWFFile1=D:\\b.swf\r\n",
         {{QStringLiteral("动画"), QStringLiteral("C:\\Movies\\a.swf")}, {QStringLiteral("新"), QStringLiteral("/新.swf")}});
    MovieRows many;
    for (int i = 0; i < 24; ++i)
        many.push_back({i % 3 ? QStringLiteral("Movie %1").arg(i) : QString(), QStringLiteral("/srv/archive/%1.swf").arg(i, 4, 10, QChar('0'))});
    save("many.kvl", QByteArray(), many);

    for (const auto& [name, bytes] : playlists) {
        writeSeed("kvl_loader_fuzz", name, bytes);
        writeSeed("ini_reader_fuzz", name, bytes);
        writeSeed("ini_reader_fuzz", name + ".count",
                  providerString("playlist") + providerString("NumberOfEntries") + providerString("4")
                      + providerString("PLAYLIST") + providerString(" SWFFile1 ") + providerString(" '/x.swf' ")
                      + bytes + '\1');
    }
}

void movieSeeds(const std::vector<Movie>& real)
{
    std::vector<Movie> movies = real;
    SwfMovie wide;
    wide.nbits = 31;
    wide.xmax = 0x3FFFFFFF;
    const QByteArray plain = makeSwf(SwfMovie());
    movies.push_back({"fixture", plain});
    movies.push_back({"fixture.cws", compressCws(plain)});
    movies.push_back({"fixture-nbits31", makeSwf(wide)});
    for (const Movie& movie : movies) {
        writeSeed("swf_reader_fuzz", movie.name + ".swf", movie.bytes);
        // A frame rate text and a colour before the movie (the colour is the input's last four bytes).
        writeSeed("movie_header_fuzz", movie.name + ".swf", providerString("30") + movie.bytes + QByteArray("\x00\x33\x66\x99", 4));
    }
    writeSeed("movie_header_fuzz", "fixture-hex-rate.swf", providerString("$1E") + plain + QByteArray("\xFF\xFF\xFF\x00", 4));

    // A loader with code in every place the references scan reads.
    SwfMovie loader;
    loader.tags = {
        {12, code::constantPool({"pooled.swf"}) + code::loadMovie("level2.swf") + code::getUrl("http://games.example.org/a.xml", "") + QByteArray(1, '\0')},
        {39, QByteArray("\x02\x00\x01\x00", 4) + tagBytes({12, code::push({"sprite.swf"}) + QByteArray(1, '\0')}) + tagBytes(SwfTag::end())},
        {59, QByteArray("\x02\x00", 2) + code::push({"init.txt"}) + QByteArray(1, '\0')},
        {7, code::defineButton(code::push({"button.swf"}))},
        {34, code::defineButton2({code::push({"b2.jpg"})})},
        {26, code::placeObject2WithClipActions(code::push({"clip.mp3"}), true, true)},
        {82, code::doAbc({"flash.display.Loader", "child.swf", "http://www.w3.org/1999/xhtml"})},
        {57, QByteArray("lib.swf\0\x01\x00\x01\x00name\0", 17)},
        SwfTag::showFrame(),
        SwfTag::end(),
    };
    writeSeed("movie_references_fuzz", "loader.swf", makeSwf(loader));
}

void projectorSeeds(const QByteArray& movie)
{
    const std::vector<std::pair<QString, QByteArray>> projectors = {
        {"windows.exe", makeWindowsProjector(movie, fakePlayer(2048))},
        {"linux32", linux32Projector(tinyElf(QByteArray(64, '\x90')), movie)},
        {"linux64", linux64Projector(tinyElf(QByteArray(64, '\x90'), true), movie)},
        {"linux64-decoy", linux64Projector(tinyElf(codeWithDecoy(movie.size() + 16, true), true), movie)},
        {"linux32-decoy-only", decoyOnlyPlayer(false)},
        {"mac-pef", macPefProjector(movie)},
    };
    for (const auto& [name, bytes] : projectors) {
        writeSeed("projector_layouts_fuzz", name, bytes);
        writeSeed("projector_trailer_fuzz", name, bytes);
    }
    // The trailer target reads a claimed file size (five bytes) before the tail.
    const QByteArray trailer = windowsTrailer(quint32(movie.size()));
    writeSeed("projector_trailer_fuzz", "claimed-size", QByteArray("\x00\x10\x00\x00\x00", 5) + trailer);
}

void cacheSeeds(const QByteArray& movie)
{
    const std::vector<std::pair<QByteArray, QByteArray>> codings = {
        {"", movie}, {"gzip", gzipBytes(movie)}, {"deflate", deflateBytes(movie)},
        {"deflate", deflateBytes(movie, false)}, {"br", brotliBytes(movie)}, {"zstd", zstdBytes(movie)},
    };
    int index = 0;
    for (const auto& [coding, body] : codings) {
        const QByteArray name = (coding.isEmpty() ? QByteArray("identity") : coding) + '-' + QByteArray::number(index++);
        FirefoxEntry firefox;
        firefox.body = body;
        firefox.contentEncoding = coding;
        ChromiumEntry chromium;
        chromium.body = body;
        chromium.contentEncoding = coding;
        // The first byte picks how the target also wraps the rest; the rest is the entry as is.
        writeSeed("cache_entry_fuzz", "firefox-" + name, '\0' + makeFirefoxEntry(firefox));
        writeSeed("cache_entry_fuzz", "chromium-" + name, '\x80' + makeChromiumEntry(chromium));
    }
    FirefoxEntry old;
    old.body = movie;
    old.version = 3;
    old.altData = "alt data after the body";
    writeSeed("cache_entry_fuzz", "firefox-v3-alt", '\x01' + makeFirefoxEntry(old));
    ChromiumEntry older;
    older.body = movie;
    older.recordSize = 20;
    older.bodyCrc = false;
    older.keySha256 = false;
    older.streamSizeInRecord1 = true;
    writeSeed("cache_entry_fuzz", "chromium-32bit", '\x81' + makeChromiumEntry(older));
    // A body alone: the target wraps it as a gzip body of a Chromium entry.
    writeSeed("cache_entry_fuzz", "body-gzip", '\x81' + gzipBytes(movie));
}

void fileNameSeeds()
{
    QStringEncoder gb18030("GB18030");
    const std::vector<std::pair<QString, QByteArray>> names = {
        {"ascii", "/home/ann/Movies/soundmanager2.swf"},
        {"utf8", QStringLiteral("/home/ann/动画/游戏 1.swf").toUtf8()},
        {"gb18030", gb18030.encode(QStringLiteral("/home/ann/动画/游戏 1.swf"))},
        {"latin1", "/home/ann/caf\xe9.swf"},
        {"broken-utf8", "/a\xe5\x8a/\xed\xa0\x80/\xf4\x90\x80\x80/\xc0\xaf.swf"},
    };
    for (const auto& [name, bytes] : names)
        writeSeed("file_name_fuzz", name, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <fuzz/seeds> <language folder> <movie.swf>...\n", argv[0]);
        return 2;
    }
    try {
        g_seeds = QString::fromLocal8Bit(argv[1]);
        languageSeeds(QString::fromLocal8Bit(argv[2]));
        playlistSeeds();
        std::vector<Movie> movies;
        for (int i = 3; i < argc; ++i)
            for (Movie& form : movieForms(QString::fromLocal8Bit(argv[i])))
                movies.push_back(std::move(form));
        movieSeeds(movies);
        // The smallest real movie goes into the projectors and cache entries.
        const Movie& smallest = *std::min_element(movies.begin(), movies.end(),
                                                  [](const Movie& a, const Movie& b) { return a.bytes.size() < b.bytes.size(); });
        projectorSeeds(smallest.bytes);
        cacheSeeds(smallest.bytes);
        fileNameSeeds();
    } catch (const std::exception& error) { // AppError too
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
