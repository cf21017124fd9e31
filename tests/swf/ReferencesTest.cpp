/*
 * Tests how strings in movie code are pulled out of tags and sorted into file names and addresses.
 * CodeStringsInTag is driven tag by tag through stringsOf, and ReferenceKindOf is checked string
 * by string. ScanMovieReferences is run over whole movies in each storage form, and over copies
 * that are cut short or carry lying lengths. A last test checks resolveMovieFile, which maps a
 * request made by a movie to a folder and a path inside it. Files are written into a TempDir, and
 * one test makes a link with the POSIX symlink call.
 */
#include "swf/References.h"
#include "swf/ReferenceScan.h"
#include "moviefiles/Rules.h"
#include "platform/FileSystemName.h"

#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Collects every string CodeStringsInTag reports for one tag body, copying each view into an owned
// array so the list outlives the call; version 8 is used unless a case asks otherwise.
std::vector<QByteArray> stringsOf(quint16 code, const QByteArray& body, quint8 version = 8)
{
    std::vector<QByteArray> strings;
    CodeStringsInTag(code, body, version, [&](QByteArrayView text) { strings.push_back(text.toByteArray()); });
    return strings;
}

using Strings = std::vector<QByteArray>;

} // namespace

TEST(MovieReferences, ReadsStringsFromEveryPlaceCodeLives)
{
    // One DoAction stream mixes a constant pool, a push, a GetURL and an action of code 0x9A with
    // a one-byte body. Strings must be found across several kinds of action in order, and the
    // unknown action must be stepped over.
    const QByteArray actions = code::constantPool({"pooled.swf", "_root"}) + code::push({"pushed.xml"})
                               + code::getUrl("page.html", "_blank") + code::action(0x9A, QByteArray(1, '\0'));
    const struct {
        const char* what;
        quint16 code;
        QByteArray body;
        Strings expected;
    } cases[] = {
        {"DoAction", 12, actions, {"pooled.swf", "_root", "pushed.xml", "page.html", "_blank"}},
        {"DoInitAction", 59, QByteArray("\x05\x00", 2) + code::push({"init.swf"}), {"init.swf"}},
        {"DefineButton", 7, code::defineButton(code::push({"button.swf"})), {"button.swf"}},
        {"DefineButton2", 34, code::defineButton2({code::push({"a.swf"}), code::push({"b.swf"})}), {"a.swf", "b.swf"}},
        {"PlaceObject2 clip actions", 26, code::placeObject2WithClipActions(code::push({"clip.swf"}), true),
         {"clip.swf"}},
        {"PlaceObject2 key press", 26, code::placeObject2WithClipActions(code::push({"key.swf"}), true, true),
         {"key.swf"}},
        {"PlaceObject2 without clip actions", 26, QByteArray("\x06\x01\x00\x02\x00\x00", 6), {}},
        {"DoABC", 82, code::doAbc({"flash.display.Loader", "child.swf"}), {"flash.display.Loader", "child.swf"}},
        {"DoABC without flags", 72, code::abc({"x.xml"}), {"x.xml"}},
        {"ImportAssets", 57, QByteArray("lib.swf\0\x01\x00\x01\x00name\0", 17), {"lib.swf"}},
        {"ImportAssets2", 71, QByteArray("lib2.swf\0\x01\x00\x00\x00", 13), {"lib2.swf"}},
        {"a tag without code", 9, QByteArray("a.swf\0", 6), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each tag code is checked with its own body; tag 9 holds a file-like string but is not a
        // code tag, so nothing is expected from it.
        EXPECT_EQ(stringsOf(c.code, c.body), c.expected);
    }
}

TEST(MovieReferences, ClipEventsAreNarrowBeforeVersion6)
{
    // With version 5 and the helper's narrow-events form, the string must still be found, which
    // needs the reader to take the width of the event flags from the version.
    EXPECT_EQ(stringsOf(26, code::placeObject2WithClipActions(code::push({"old.swf"}), false), 5), Strings{"old.swf"});
}

TEST(MovieReferences, PushValuesOfEveryTypeAreSkippedByTheirSize)
{
    // float, null, undefined, register, boolean, double, integer, constant8, constant16
    QByteArray values("\x01" "ABCD" "\x02" "\x03" "\x04\x01" "\x05\x01" "\x06" "12345678" "\x07" "WXYZ"
                      "\x08\x00" "\x09\x00\x00",
                      30);
    // The only string-typed value, type 0 with its NUL, comes last, so it is reached only if every
    // earlier value was skipped by its exact size.
    values += QByteArray("\x00last.swf\x00", 10);
    EXPECT_EQ(stringsOf(12, code::action(0x96, values)), Strings{"last.swf"});
}

TEST(MovieReferences, CutAndLyingRecordsEndTheReadingWithoutReadingPastTheBody)
{
    const QByteArray good = code::push({"one.swf"}) + code::push({"two.swf"});
    // Every prefix from empty to the whole two-push stream is tried, so cuts fall inside action
    // headers and inside each string.
    for (qsizetype cut = 0; cut <= good.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of just `cut` bytes: any read past them shows under the sanitizers.
        const QByteArray part = good.left(cut);
        const Strings strings = stringsOf(12, QByteArray(part.constData(), part.size()));
        // A string counts only with its NUL: a cut one is never given.
        for (const QByteArray& text : strings)
            EXPECT_TRUE(text == "one.swf" || text == "two.swf") << text.constData();
    }
    // A constant pool that claims 65535 strings and holds one.
    EXPECT_EQ(stringsOf(12, code::action(0x88, QByteArray("\xFF\xFF" "a.swf\0", 8))), Strings{"a.swf"});
    // An ABC string pool whose length runs past the data.
    EXPECT_EQ(stringsOf(72, code::abc({"x.swf"}) + QByteArray("\x01\x7F", 2)), Strings{"x.swf"});
    // Starts from a valid ABC body and overwrites one byte so the string's length runs past the
    // data, after which no string may be given.
    QByteArray lying = code::abc({"x.swf"});
    lying[lying.size() - 9] = char(0x7F); // the string's length
    EXPECT_EQ(stringsOf(72, lying), Strings{});
}

TEST(MovieReferences, KeepsNamesAndAddressesOfFilesAndDropsTheRest)
{
    const struct {
        const char* text;
        std::optional<ReferenceKind> kind;
    } cases[] = {
        {"level2.swf", ReferenceKind::Name},
        {"data/config.XML", ReferenceKind::Name},
        {"../shared/lib.swf", ReferenceKind::Name},
        {"scores.txt?nocache=1", ReferenceKind::Name},
        {"music/My Song.mp3", ReferenceKind::Name},
        {"/arcade/pics/a.jpg", ReferenceKind::Name},
        {"http://games.example.org/arcade/data/level1.swf", ReferenceKind::Address},
        {"HTTPS://games.example.org/a.png#frag", ReferenceKind::Address},
        {"http://games.example.org/", ReferenceKind::Address},
        {"http://games.example.org", ReferenceKind::Address},
        {".swf", std::nullopt},                           // an extension that code joins to a computed name
        {"level", std::nullopt},
        {"flash.display.Loader", std::nullopt},           // a class name
        {"org.mangui.hls.flv", std::nullopt},             // a package that ends like a file
        {"com.adobe.serialization.json", std::nullopt},
        {"com.swf", ReferenceKind::Name},
        {"image/png", std::nullopt},                      // a media type
        {"http://www.w3.org/1999/xhtml", std::nullopt},   // a namespace
        {"http://adobe.com/AS3/2006/builtin", std::nullopt},
        {"http://example.org/score.php?x=1", std::nullopt}, // a server script
        {"javascript:alert('a.swf')", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {"asfunction:go,a.swf", std::nullopt},
        {"file:///etc/passwd.txt", std::nullopt},
        {"C:\\games\\a.swf", std::nullopt},
        {"*.jpg;*.png", std::nullopt},
        {"<a href=\"x.swf\">", std::nullopt},
        {" padded.swf", std::nullopt},
        {"line\nbreak.swf", std::nullopt},
        {"", std::nullopt},
        {"http://.swf", ReferenceKind::Address},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each string is classified alone. A bare host address counts with or without its slash,
        // while a page address ending in a server script does not. "com.swf" is kept as a name
        // although the longer dotted package names are dropped.
        EXPECT_EQ(ReferenceKindOf(QByteArrayView(c.text)), c.kind);
    }
}

TEST(MovieReferences, ScanFindsCodeInSpritesAndInEveryFormAndListsEachNameOnce)
{
    SwfMovie movie;
    // The tags hold a repeated name and a string with a space, and a sprite (code 39) with a push
    // inside it. They also hold a GetURL with a full address and a push after the End tag that
    // must not be read.
    movie.tags = {
        {12, code::push({"level2.swf", "not a file", "level2.swf"})},
        {39, QByteArray("\x01\x00\x01\x00", 4) + tagBytes({12, code::push({"in-sprite.xml"})}) + tagBytes(SwfTag::showFrame())
                 + tagBytes(SwfTag::end())},
        {12, code::getUrl("http://games.example.org/arcade/child.swf", "")},
        SwfTag::showFrame(),
        SwfTag::end(),
        {12, code::push({"after-end.swf"})},
    };
    const QByteArray fws = makeSwf(movie);
    const TempDir dir;
    // References come in the order first found, each text once: the second "level2.swf", "not a
    // file" and "after-end.swf" are absent.
    const std::vector<MovieReference> expected = {{"level2.swf", ReferenceKind::Name},
                                                  {"in-sprite.xml", ReferenceKind::Name},
                                                  {"http://games.example.org/arcade/child.swf", ReferenceKind::Address}};
    for (const auto& [name, bytes] : {std::pair{"plain.swf", fws}, std::pair{"zlib.swf", compressCws(fws)},
                                      std::pair{"lzma.swf", compressZws(fws)}}) {
        SCOPED_TRACE(name);
        const std::optional<MovieReferenceScan> scan = ScanMovieReferences(dir.write(name, bytes));
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->references, expected);
        EXPECT_EQ(scan->state, MovieState::Complete);
    }
    // Cut short inside the last code tag: what comes before the cut is still listed.
    const std::optional<MovieReferenceScan> cut = ScanMovieReferences(dir.write("cut.swf", fws.left(fws.size() - 30)));
    ASSERT_TRUE(cut);
    // Only the first two entries are expected, so the address in the cut tag is lost while the
    // state still tells that the copy is incomplete.
    EXPECT_EQ(cut->references, std::vector(expected.begin(), expected.begin() + 2));
    EXPECT_EQ(cut->state, MovieState::CutShort);

    // A file that is not a movie and a path with no file both give no scan at all, unlike a cut
    // movie, which gives a partial one.
    EXPECT_FALSE(ScanMovieReferences(dir.write("text.swf", "not a movie")));
    EXPECT_FALSE(ScanMovieReferences(dir.file("none.swf")));
}

TEST(MovieReferences, ATagClaimingHugeLengthIsSkippedNotRead)
{
    SwfMovie movie;
    movie.tags = {{12, code::push({"first.swf"})}};
    QByteArray fws = makeSwf(movie);
    // DoAction claiming 4 GiB - 1 bytes, then the body stops.
    fws += QByteArray("\x3F\x03\xFF\xFF\xFF\xFF", 6) + QByteArray(100, 'x');
    const TempDir dir;
    const std::optional<MovieReferenceScan> scan = ScanMovieReferences(dir.write("huge.swf", fws));
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->references.size(), 1u);
    // Only the string of the tag before the huge header is listed; the 100 bytes after that header
    // yield nothing.
    EXPECT_EQ(scan->references[0].text, "first.swf");
}

// What the site needs of the path rules: the folder a request was confined to
// and its path there as asked, links inside not resolved.
TEST(MovieFileRules, FoundAndMissingSayTheirFolderAndThePathAsAsked)
{
    const TempDir dir;
    // start.swf sits in the arcade folder of a host folder. level2.swf exists beside it and
    // alias.swf is a symbolic link to it; the other requested files do not exist.
    const QString movie = dir.write("dump/games.example.org/arcade/start.swf", "movie");
    dir.write("dump/games.example.org/arcade/level2.swf", "child");
    ::symlink("level2.swf", encodeFileName(dir.file("dump/games.example.org/arcade/alias.swf")).constData());
    const QString host = dir.file("dump/games.example.org");
    const QString folder = host + "/arcade";
    // Relative requests are confined to the movie's own folder and keep their path with dot
    // segments and the query removed, and the link's own name is kept. An absolute address on the
    // same host is confined to the host folder and is percent-decoded, so "my%20level.swf" becomes
    // "my level.swf".
    const struct {
        const char* request;
        MovieFileOutcome outcome;
        QString root;
        QByteArray relative;
    } cases[] = {
        {"level2.swf", MovieFileOutcome::Found, folder, "level2.swf"},
        {"./x/../alias.swf?v=1", MovieFileOutcome::Found, folder, "alias.swf"},
        {"data/none.xml", MovieFileOutcome::Missing, folder, "data/none.xml"},
        {"http://games.example.org/arcade/my%20level.swf", MovieFileOutcome::Missing, host, "arcade/my level.swf"},
        {"http://games.example.org/arcade/level2.swf", MovieFileOutcome::Found, host, "arcade/level2.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const MovieFileAnswer answer = resolveMovieFile(movie, c.request);
        EXPECT_EQ(answer.outcome, c.outcome);
        ASSERT_TRUE(answer.root);
        // Roots are compared in the encoded form that encodeFileName gives for the expected
        // folder.
        EXPECT_EQ(answer.root->path(), encodeFileName(c.root));
        EXPECT_EQ(answer.relative, c.relative);
    }
}
