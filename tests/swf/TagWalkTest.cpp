/*
 * Tests WalkSwfTags, which reads a movie from a QIODevice, decodes a zlib or LZMA body when needed
 * and walks its tags. It gathers facts such as frames, script kind, metadata title, product info
 * and lock tags. Small helpers build tag bodies from little-endian fields and nested sprites, and
 * walk wraps bytes in a QBuffer with a chosen buffer size and optional visitor. The visitor's
 * wants callback tells how many body bytes of a tag it takes, and its body callback receives them.
 * Cases check that every storage form and buffer size agrees, and how cut, damaged, deeply nested,
 * oversized, unreadable and shrinking inputs are told apart.
 */
#include "swf/TagWalk.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Two bytes of v, low byte first, as SWF stores its integers.
QByteArray u16(quint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// Four bytes of v, low byte first.
QByteArray u32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// Builds a sprite tag (code 39) whose body is a sprite id of 7, the frame count, then the given
// tags in stored form; the caller supplies any End tag.
SwfTag sprite(const std::vector<SwfTag>& tags, quint16 frames = 1)
{
    QByteArray body = u16(7) + u16(frames);
    for (const SwfTag& tag : tags)
        body += tagBytes(tag);
    return {39, body, false};
}

// A sprite holding a sprite ... `depth` deep, with `inner` at the bottom.
SwfTag nestedSprites(int depth, const std::vector<SwfTag>& inner)
{
    // Depth 1 is a single sprite around inner; each further pass wraps the previous tag in a new
    // sprite with a ShowFrame and End, so depth 3 gives three sprites with inner in the innermost.
    SwfTag tag = sprite(inner);
    for (int i = 1; i < depth; ++i)
        tag = sprite({tag, SwfTag::showFrame(), SwfTag::end()});
    return tag;
}

const SwfTag kDoAction{12, QByteArray("\x07\x00", 2), false}; // Stop, end
// A DoABC tag with a flags word of 1 and the name "main" before its code bytes.
const SwfTag kDoAbc{82, u32(1) + QByteArray("main\0\x10\x00\x2e\x00", 9), false};

// Builds a product-info body whose last eight bytes are the compile time in milliseconds. The
// build number 23201 sits before them.
QByteArray productInfo(quint64 compiledMs)
{
    QByteArray body = u32(3) + u32(6) + QByteArray("\x04\x06", 2) + u32(23201) + u32(0);
    // The time is split into two 32-bit halves, low half first. For 1481519566845 the walk must
    // join them back into 2016-12-12T05:12:46Z.
    body += u32(quint32(compiledMs)) + u32(quint32(compiledMs >> 32));
    return body;
}

// A movie touching each fact the walk collects: attributes 0x19, an RDF title with stray
// whitespace, product info, and tags 24 and 64 for the protect and debugger facts. It also holds a
// colour, ABC code, a 200 KiB noise tag that spans many buffers, and three frames.
SwfMovie collectorMovie()
{
    SwfMovie movie;
    movie.version = 10;
    movie.frameCount = 3;
    const QByteArray rdf = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                           "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>  Night\n Train </rdf:li></rdf:Alt>"
                           "</dc:title></rdf:Description></rdf:RDF>";
    movie.tags = {SwfTag::fileAttributes(0x19), SwfTag::metadata(rdf), SwfTag{41, productInfo(1481519566845), false},
                  SwfTag{24, QByteArray("\0\0$1$ab$cdefgh\0", 16), false},
                  SwfTag{64, QByteArray("u\x19NO-PASSWORD\0", 14), false}, SwfTag::setBackgroundColor(1, 2, 3),
                  kDoAbc, SwfTag::showFrame(), SwfTag{87, noiseBytes(200 * 1024, 7), false}, SwfTag::showFrame(),
                  SwfTag::showFrame(), SwfTag::end()};
    return movie;
}

// bytes is taken by value because QBuffer points at a modifiable array; the walk starts at offset
// 0 with the given buffer size and visitor.
SwfTagFacts walk(QByteArray bytes, qint64 bufferBytes = 64 * 1024, const SwfTagVisitor& visitor = {})
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfWalkOptions options;
    options.bufferBytes = bufferBytes;
    options.visitor = visitor;
    return WalkSwfTags(device, 0, options);
}

struct Form {
    const char* name;
    QByteArray file;
};

// The same movie as plain, zlib, and LZMA with and without an end marker.
std::vector<Form> everyForm(const QByteArray& fws)
{
    return {{"FWS", fws},
            {"CWS", compressCws(fws)},
            {"ZWS", compressZws(fws, LzmaEnd::Marker)},
            {"ZWS without end marker", compressZws(fws, LzmaEnd::NoMarker)}};
}

TEST(SwfTagWalkTest, GivesTheSameFactsInEveryFormAndBufferSize)
{
    const QByteArray fws = makeSwf(collectorMovie());
    for (const Form& form : everyForm(fws)) {
        // A 1 MiB buffer holds the whole movie, 4093 bytes is not a power of two, and 7 bytes
        // forces headers and fields to be read across buffer refills.
        for (const qint64 buffer : {qint64(1) << 20, qint64(4093), qint64(7)}) {
            SCOPED_TRACE(testing::Message() << form.name << ", buffer " << buffer);
            const SwfTagFacts f = walk(form.file, buffer);
            EXPECT_EQ(f.outcome, SwfWalkOutcome::Walked);
            EXPECT_EQ(f.state, MovieState::Complete);
            EXPECT_EQ(f.declaredLength, quint32(fws.size()));
            EXPECT_EQ(f.bytesPresent, fws.size());
            EXPECT_EQ(f.framesPresent, 3u);
            EXPECT_EQ(f.script, ScriptKind::ActionScript3);
            EXPECT_EQ(f.fileAttributes, 0x19u);
            // The title's leading and trailing whitespace is removed and its inner run, a newline
            // among it, becomes one space.
            EXPECT_EQ(f.metadataTitle, QStringLiteral("Night Train"));
            ASSERT_TRUE(f.productInfo && f.productInfo->compiled);
            EXPECT_EQ(f.productInfo->compiled->toString(Qt::ISODate), QStringLiteral("2016-12-12T05:12:46Z"));
            EXPECT_EQ(f.productInfo->build, 23201u);
            // Password protection and an open debugger come from tags 24 and 64 of collectorMovie.
            EXPECT_EQ(f.protect, SwfLock::Password);
            EXPECT_EQ(f.debugger, SwfLock::Open);
        }
    }
}

TEST(SwfTagWalkTest, TellsTheScriptKind)
{
    const SwfTag clipActions2{26, QByteArray("\x86\x01\x00\x01\x00", 5), false};
    const SwfTag clipActions3{70, QByteArray("\x80\x00\x01\x00", 4), false};
    const SwfTag plainPlace{26, QByteArray("\x06\x01\x00\x01\x00", 5), false};
    // DefineButton: id, one record (flags, character, depth, an empty
    // matrix), the end of the records, then the actions.
    const QByteArray record = QByteArray("\x01\x00\x01\x00\x00", 5);
    const SwfTag buttonWithActions{7, u16(1) + QByteArray("\x0f", 1) + record + QByteArray("\x00\x07\x00", 3), false};
    const SwfTag buttonWithout{7, u16(1) + QByteArray("\x0f", 1) + record + QByteArray("\x00\x00", 2), false};
    // A record whose matrix has scale, rotation and translation bits.
    const SwfTag buttonWideMatrix{
        7, u16(1) + QByteArray("\x0f\x01\x00\x01\x00\x88\x22\x01\x80\x00\x07\x00", 12), false};
    const SwfTag button2With{34, u16(1) + QByteArray("\x00\x05\x00", 3) + QByteArray(8, '\x01'), false};
    const SwfTag button2Without{34, u16(1) + QByteArray("\x00\x00\x00", 3) + QByteArray(8, '\x01'), false};
    const SwfTag initAction{59, u16(7) + QByteArray("\x07\x00", 2), false};
    // A DoAction holding only its end byte has no actions, so it gives no script kind.
    const SwfTag emptyAction{12, QByteArray(1, '\0'), false};
    // A button or placed object counts as code only when it carries actions, and ABC code outranks
    // the older kind when both appear.
    const struct {
        const char* name;
        std::vector<SwfTag> tags;
        ScriptKind script;
    } cases[] = {
        {"no code", {plainPlace}, ScriptKind::None},
        {"DoAction", {kDoAction}, ScriptKind::ActionScript12},
        {"an empty DoAction", {emptyAction}, ScriptKind::None},
        {"DoInitAction", {initAction}, ScriptKind::ActionScript12},
        {"DefineButton with actions", {buttonWithActions}, ScriptKind::ActionScript12},
        {"DefineButton without", {buttonWithout}, ScriptKind::None},
        {"DefineButton with a full matrix", {buttonWideMatrix}, ScriptKind::ActionScript12},
        {"DefineButton2 with actions", {button2With}, ScriptKind::ActionScript12},
        {"DefineButton2 without", {button2Without}, ScriptKind::None},
        {"PlaceObject2 clip actions", {clipActions2}, ScriptKind::ActionScript12},
        {"PlaceObject3 clip actions", {clipActions3}, ScriptKind::ActionScript12},
        {"DoAction in a sprite", {sprite({kDoAction, SwfTag::showFrame(), SwfTag::end()})}, ScriptKind::ActionScript12},
        {"clip actions in a sprite in a sprite", {nestedSprites(2, {clipActions2, SwfTag::end()})},
         ScriptKind::ActionScript12},
        {"DoABC", {kDoAbc}, ScriptKind::ActionScript3},
        {"old DoABC", {SwfTag{72, QByteArray("\x10\x00\x2e\x00", 4), false}}, ScriptKind::ActionScript3},
        {"DoABC beside DoAction", {kDoAction, kDoAbc}, ScriptKind::ActionScript3},
        {"DoAction after the End", {}, ScriptKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfMovie movie;
        movie.tags = c.tags;
        movie.tags.push_back(SwfTag::showFrame());
        movie.tags.push_back(SwfTag::end());
        // The case with no tags gets a DoAction placed after End, which must not be read, so it
        // expects no script.
        if (c.tags.empty())
            movie.tags.push_back(kDoAction);
        const SwfTagFacts f = walk(makeSwf(movie));
        EXPECT_EQ(f.state, MovieState::Complete);
        EXPECT_EQ(f.script, c.script);
        // Every case ends with one ShowFrame on the main timeline, so exactly one frame is
        // expected.
        EXPECT_EQ(f.framesPresent, 1u);
    }
}

TEST(SwfTagWalkTest, CountsOnlyTheMainTimelinesFrames)
{
    SwfMovie movie;
    // Only the first ShowFrame and the one before End count, giving 2. Frames inside the sprites
    // belong to them, and the ShowFrame after End is never reached.
    movie.tags = {SwfTag::showFrame(),
                  sprite({SwfTag::showFrame(), SwfTag::showFrame(), SwfTag::end(), SwfTag::showFrame()}),
                  nestedSprites(5, {SwfTag::showFrame(), SwfTag::end()}), SwfTag::showFrame(), SwfTag::end(),
                  SwfTag::showFrame()};
    const SwfTagFacts f = walk(makeSwf(movie));
    EXPECT_EQ(f.state, MovieState::Complete);
    EXPECT_EQ(f.framesPresent, 2u);
}

TEST(SwfTagWalkTest, FollowsSpritesDeepAndSkipsDeeperOnesWhole)
{
    // The depths are one at the limit, one past it and a far deeper one. Sprites past the limit
    // must be skipped whole, so their DoAction is not seen, yet the walk finishes and counts the
    // main timeline's frame.
    for (const int depth : {kMaxSpriteDepth, kMaxSpriteDepth + 1, 2000}) {
        SCOPED_TRACE(depth);
        SwfMovie movie;
        movie.tags = {nestedSprites(depth, {kDoAction, SwfTag::end()}), SwfTag::showFrame(), SwfTag::end()};
        const SwfTagFacts f = walk(makeSwf(movie), 4096);
        EXPECT_EQ(f.state, MovieState::Complete);
        EXPECT_EQ(f.framesPresent, 1u);
        EXPECT_EQ(f.script, depth <= kMaxSpriteDepth ? ScriptKind::ActionScript12 : ScriptKind::None);
    }
}

TEST(SwfTagWalkTest, ASpriteWhoseTagsCrossItsEndIsLeftAtItsEnd)
{
    // The inner tag claims more than the sprite holds; the main timeline goes on after the sprite.
    QByteArray broken = u16(7) + u16(1) + u16(quint16(12 << 6 | 0x3F)) + u32(1000) + QByteArray("\x07\x00", 2);
    // The first sprite's inner DoAction uses the long header form, code 12 shifted by six with
    // 0x3F, and claims 1000 bytes while two follow. The second sprite ends one byte into its first
    // tag header.
    SwfMovie movie;
    movie.tags = {SwfTag{39, broken, false}, SwfTag{39, u16(7) + u16(1) + QByteArray(1, '\x40'), false},
                  SwfTag::showFrame(), SwfTag::end()};
    const SwfTagFacts f = walk(makeSwf(movie));
    EXPECT_EQ(f.state, MovieState::Complete);
    EXPECT_EQ(f.framesPresent, 1u);
    // Neither broken sprite yields code, and the main timeline's ShowFrame is still counted.
    EXPECT_EQ(f.script, ScriptKind::None);
}

TEST(SwfTagWalkTest, CopiesCutShort)
{
    const QByteArray fws = makeSwf(collectorMovie());
    // bigTag is where the noise tag's body starts, found by its first 16 bytes, so a cut 1000
    // bytes in falls inside that tag after the first frame.
    const qsizetype bigTag = fws.indexOf(noiseBytes(16, 7));
    const struct {
        const char* name;
        qsizetype length;
        quint32 frames;
        ScriptKind script;
    } cuts[] = {
        {"in the 8 header bytes", 6, 0, ScriptKind::None},
        {"in the frame rectangle", 10, 0, ScriptKind::None},
        {"in a tag header", 22, 0, ScriptKind::None},
        {"in the middle of a tag", bigTag + 1000, 1, ScriptKind::ActionScript3},
        {"right before the End tag", fws.size() - 2, 3, ScriptKind::ActionScript3},
        {"in the End tag", fws.size() - 1, 3, ScriptKind::ActionScript3},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const QByteArray cutFws = fws.left(cut.length);
        const SwfTagFacts f = walk(cutFws);
        EXPECT_EQ(f.outcome, SwfWalkOutcome::Walked);
        EXPECT_EQ(f.state, MovieState::CutShort);
        // Even inside the 8 header bytes, what is there is counted and told.
        EXPECT_EQ(f.bytesPresent, cut.length);
        EXPECT_EQ(f.version, quint8(fws[3]));
        // A declared length is told only once all eight header bytes are there; before that it is
        // 0.
        EXPECT_EQ(f.declaredLength, cut.length < 8 ? 0u : quint32(fws.size()));
        EXPECT_EQ(f.framesPresent, cut.frames);
        EXPECT_EQ(f.script, cut.script);
        // The same movie compressed, its stream cut where it has given the same bytes.
        if (cut.length < 8)
            continue;
        // The body is the uncompressed bytes that a plain copy cut at this length holds.
        const QByteArray body = fws.mid(8, cut.length - 8);
        // Compressing the eight header bytes with that body gives streams that end exactly where
        // the plain cut does.
        for (const Form& form : everyForm(fws.left(8) + body)) {
            SCOPED_TRACE(form.name);
            // Without an end marker, LZMA data that stops early decodes to a
            // few bytes of noise after the real ones, as players see it too.
            if (QByteArrayView(form.name).endsWith("end marker"))
                continue;
            // Without its checksum the zlib stream stops where the bytes do.
            const QByteArray stream = form.file.left(form.file.size() - (form.file[0] == 'C' ? 4 : 0));
            // The declared length is set back to the full movie's size, so the shorter stream
            // reads as a cut copy rather than a whole short movie.
            const SwfTagFacts g = walk(withDeclaredLength(stream, quint32(fws.size())));
            EXPECT_EQ(g.state, MovieState::CutShort);
            EXPECT_EQ(g.bytesPresent, cut.length);
            EXPECT_EQ(g.framesPresent, cut.frames);
            EXPECT_EQ(g.declaredLength, quint32(fws.size()));
        }
    }
}

TEST(SwfTagWalkTest, CompressedStreamsCutAtEveryPoint)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(1, 2, 3), kDoAction, SwfTag{87, noiseBytes(3000, 1), false},
                  SwfTag::showFrame(), SwfTag::end()};
    const QByteArray fws = makeSwf(movie);
    for (const Form& form : everyForm(fws)) {
        SCOPED_TRACE(form.name);
        // zlib's last 4 bytes are a checksum of what was decoded, which the body does not need.
        const qsizetype checksum = form.file[0] == 'C' ? 4 : 0;
        // Every prefix of each stored form is walked with a 512-byte buffer.
        for (qsizetype length = 0; length < form.file.size(); ++length) {
            const SwfTagFacts f = walk(form.file.left(length), 512);
            // Fewer than three bytes cannot hold the signature, so the walk must say the input is
            // no movie.
            if (length < 3) {
                EXPECT_EQ(f.outcome, SwfWalkOutcome::NotMovie) << length;
                continue;
            }
            // A stream that gave the whole body before it stopped (in zlib's
            // checksum, or the last bits of either coding) is complete.
            const bool whole = f.bytesPresent == fws.size();
            EXPECT_EQ(f.state, whole ? MovieState::Complete : MovieState::CutShort) << length;
            // Once only checksum bytes are missing, the state must be Complete.
            if (length >= form.file.size() - checksum) {
                EXPECT_EQ(f.state, MovieState::Complete) << length;
            }
            // No cut may yield more bytes than the uncompressed movie has.
            EXPECT_LE(f.bytesPresent, fws.size());
        }
    }
}

TEST(SwfTagWalkTest, DamagedCopies)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag{87, noiseBytes(5000, 3), false}, SwfTag::showFrame(),
                  SwfTag::end()};
    const QByteArray fws = makeSwf(movie);
    QByteArray badZlib = compressCws(fws);
    badZlib[10] = char(0x07); // a last block of the reserved type
    QByteArray badLzma = compressZws(fws);
    badLzma[12] = char(0xFF); // properties beyond lc/lp/pb's range
    // A short movie of one ShowFrame and a 10-byte tag 87, whose header overrunByOne then edits.
    const QByteArray overrun = makeSwf([] {
        SwfMovie m;
        m.tags = {SwfTag::showFrame(), SwfTag{87, QByteArray(10, 'x'), false}};
        return m;
    }());
    QByteArray overrunByOne = overrun;
    overrunByOne[overrun.size() - 12] = char((87 << 6 | 11) & 0xFF); // claims 11 bytes, 10 there
    // Replaces the last two bytes with a long header claiming 0xFFFFFFFF bytes, then sets the
    // declared length to the real size so the file looks whole.
    QByteArray claimsAll = fws.left(fws.size() - 2) + u16(87 << 6 | 0x3F) + u32(0xFFFFFFFF);
    claimsAll = withDeclaredLength(claimsAll, quint32(claimsAll.size()));
    SwfMovie noEnd;
    noEnd.tags = {SwfTag::showFrame(), SwfTag::showFrame()};
    // Declaring one byte less than the movie holds puts the End tag past the declared end.
    QByteArray declaredTooShort = withDeclaredLength(fws, quint32(fws.size() - 1));
    const struct {
        const char* name;
        QByteArray file;
        quint32 frames;
    } cases[] = {
        {"zlib data that does not decode", badZlib, 0},
        {"LZMA properties that do not decode", badLzma, 0},
        {"a tag one byte past the declared end", overrunByOne, 1},
        {"a tag length of 0xFFFFFFFF", claimsAll, 1},
        {"a tag length of 0xFFFFFFFF, compressed", compressCws(claimsAll), 1},
        {"tags that stop at the declared end without End", makeSwf(noEnd), 2},
        {"the End tag past the declared end", declaredTooShort, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SwfTagFacts f = walk(c.file);
        EXPECT_EQ(f.outcome, SwfWalkOutcome::Walked);
        // In each case the bytes present are all there is yet cannot form a proper movie, so the
        // state is Damaged, not CutShort. Frames read before the fault are still counted.
        EXPECT_EQ(f.state, MovieState::Damaged);
        EXPECT_EQ(f.framesPresent, c.frames);
    }
    // A tag past the declared end in a file that is not all there is a copy cut short.
    const SwfTagFacts cut = walk(withDeclaredLength(claimsAll, quint32(claimsAll.size() + 100)));
    EXPECT_EQ(cut.state, MovieState::CutShort);
}

TEST(SwfTagWalkTest, ALyingLzmaSizeFieldChangesNothing)
{
    const QByteArray fws = makeSwf(collectorMovie());
    // The four bytes after the eight-byte header hold the LZMA size field, set here to 0, 1 and
    // the largest value.
    for (const quint32 field : {0u, 1u, 0xFFFFFFFFu}) {
        QByteArray zws = compressZws(fws, LzmaEnd::NoMarker);
        qToLittleEndian(field, zws.data() + 8);
        const SwfTagFacts f = walk(zws);
        // The facts must match those of the honest file, so the walk cannot depend on that field.
        EXPECT_EQ(f.state, MovieState::Complete) << field;
        EXPECT_EQ(f.framesPresent, 3u);
        EXPECT_EQ(f.script, ScriptKind::ActionScript3);
    }
}

TEST(SwfTagWalkTest, ABombThatClaims4GiBCostsOnlyWhatItHolds)
{
    // A tag claiming 4 GiB over 8 MiB of zeros that compress to almost nothing.
    QByteArray body = QByteArray("\x00\x00\x0c\x01\x00", 5) + u16(87 << 6 | 0x3F) + u32(0xFFFFFFF0);
    // 8 MiB of zeros follow the tag header; they compress to under 100 KiB, as the check below
    // shows.
    body += QByteArray(8 << 20, '\0');
    // The declared length is the largest possible, so running out of zeros reads as a cut copy,
    // not a damaged one.
    const QByteArray bomb = compressCws(withDeclaredLength(QByteArray("FWS\x0a\0\0\0\0", 8) + body, 0xFFFFFFFF));
    EXPECT_LT(bomb.size(), 100 * 1024);
    qint64 handed = -1;
    SwfTagVisitor visitor;
    // The visitor asks for 1 TiB of the tag's body, far more than the tag holds.
    visitor.wants = [](const SwfTagHeader&) { return qint64(1) << 40; };
    visitor.body = [&](const SwfTagHeader&, QByteArrayView bytes, bool whole) {
        handed = bytes.size();
        EXPECT_FALSE(whole);
    };
    const SwfTagFacts f = walk(bomb, 64 * 1024, visitor);
    EXPECT_EQ(f.state, MovieState::CutShort);
    EXPECT_EQ(f.declaredLength, 0xFFFFFFFFu);
    EXPECT_EQ(f.bytesPresent, 8 + body.size());
    // The body handed over is all of body after its first 11 bytes: the 5 bytes before the tag and
    // its 6-byte long header. whole stays false since the claimed length was never reached.
    EXPECT_EQ(handed, body.size() - 11);
}

TEST(SwfTagWalkTest, HandsChosenTagBodiesToAVisitor)
{
    SwfMovie movie;
    const SwfTag longAction{12, QByteArray(300, '\x07') + QByteArray(1, '\0'), false};
    movie.tags = {kDoAction, sprite({longAction, SwfTag::end()}), SwfTag::showFrame(), kDoAbc, SwfTag::end()};
    const QByteArray fws = makeSwf(movie);
    struct Seen {
        quint16 code;
        int depth;
        QByteArray body;
        bool whole;
        qint64 offset;
    };
    std::vector<Seen> seen;
    SwfTagVisitor visitor;
    // Only DoAction and DoABC bodies are wanted, up to 100 bytes each.
    visitor.wants = [](const SwfTagHeader& tag) { return tag.code == 12 || tag.code == 82 ? 100 : 0; };
    visitor.body = [&](const SwfTagHeader& tag, QByteArrayView bytes, bool whole) {
        seen.push_back({tag.code, tag.spriteDepth, bytes.toByteArray(), whole, tag.bodyOffset});
    };
    for (const Form& form : everyForm(fws)) {
        SCOPED_TRACE(form.name);
        seen.clear();
        // A 33-byte buffer is smaller than the 100 bytes asked for, so each wanted body must be
        // gathered across refills.
        const SwfTagFacts f = walk(form.file, 33, visitor);
        EXPECT_EQ(f.state, MovieState::Complete);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].code, 12);
        EXPECT_EQ(seen[0].body, kDoAction.body);
        EXPECT_TRUE(seen[0].whole);
        // bodyOffset is a position in the uncompressed movie, so for every form it points at the
        // DoAction body in fws.
        EXPECT_EQ(fws.mid(seen[0].offset, 2), kDoAction.body);
        EXPECT_EQ(seen[1].depth, 1);
        // The sprite's 301-byte DoAction is cut to the 100 bytes wanted and marked not whole; its
        // depth is 1 because it sits in one sprite.
        EXPECT_EQ(seen[1].body, longAction.body.left(100));
        EXPECT_FALSE(seen[1].whole);
        EXPECT_EQ(seen[2].code, 82);
        EXPECT_EQ(seen[2].body, kDoAbc.body);
    }
}

TEST(SwfTagWalkTest, TellsWhatIsNoMovieAndWhatCannotBeRead)
{
    // A wrong signature and a two-byte input are not movies.
    EXPECT_EQ(walk("GIF89a and more").outcome, SwfWalkOutcome::NotMovie);
    EXPECT_EQ(walk("FW").outcome, SwfWalkOutcome::NotMovie);
    // A declared length of 7 is shorter than the eight-byte header itself, which also marks the
    // input as no movie.
    EXPECT_EQ(walk(withDeclaredLength(makeSwf({}), 7)).outcome, SwfWalkOutcome::NotMovie);

    // A device that fails after the header, as a disk with a bad sector does.
    class FailingDevice : public QIODevice {
    public:
        // Serves the first 20 bytes of the movie, then fails every read with -1, and reports
        // itself sequential like a pipe.
        explicit FailingDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
        [[nodiscard]] bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 max) override
        {
            if (m_at >= 20)
                return -1;
            const qint64 n = std::min<qint64>(max, 20 - m_at);
            std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
            m_at += n;
            return n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        QByteArray m_bytes;
        qint64 m_at = 0;
    };
    FailingDevice device(makeSwf(collectorMovie()));
    // A failing read after the header gives ReadError rather than a cut or damaged state.
    EXPECT_EQ(WalkSwfTags(device).outcome, SwfWalkOutcome::ReadError);
}

TEST(SwfTagWalkTest, AFileCutWhileItIsRead)
{
    TempDir dir;
    const QByteArray fws = makeSwf(collectorMovie());
    const QString path = dir.write(QStringLiteral("m.swf"), fws);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SwfWalkOptions options;
    options.bufferBytes = 1024;
    // When the noise tag's header is seen, the file is shrunk to 100 KiB under the walk; returning
    // 0 asks for none of its body.
    options.visitor.wants = [&](const SwfTagHeader& tag) {
        if (tag.code == 87)
            QFile::resize(path, 100 * 1024);
        return 0;
    };
    options.visitor.body = [](const SwfTagHeader&, QByteArrayView, bool) {};
    const SwfTagFacts f = WalkSwfTags(file, 0, options);
    EXPECT_EQ(f.state, MovieState::CutShort);
    // The walk reports the bytes the shrunk file held and only the one frame shown before the
    // noise tag.
    EXPECT_EQ(f.bytesPresent, 100 * 1024);
    EXPECT_EQ(f.framesPresent, 1u);
}

TEST(SwfTagWalkTest, RealMovies)
{
    // BRINDLEX_REAL_MOVIES names a folder of real movies, each stored under three suffixes that
    // are all read.
    const QDir seeds(QStringLiteral(BRINDLEX_REAL_MOVIES));
    const struct {
        const char* name;
        ScriptKind script;
        const char* title;
        const char* built;
    } movies[] = {
        {"soundmanager2", ScriptKind::ActionScript12, "", ""},
        {"ZeroClipboard", ScriptKind::ActionScript3, "Adobe Flex 4 Application", "2016-12-12T05:12:46Z"},
        {"video-js", ScriptKind::ActionScript3, "Adobe Flex 4 Application", "2018-09-20T15:00:51Z"},
    };
    for (const auto& movie : movies) {
        for (const char* suffix : {".swf", ".fws.swf", ".zws.swf"}) {
            const QString name = QLatin1String(movie.name) + QLatin1String(suffix);
            SCOPED_TRACE(name.toStdString());
            QFile file(seeds.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const SwfTagFacts f = walk(bytes);
            EXPECT_EQ(f.state, MovieState::Complete);
            EXPECT_EQ(f.framesPresent, 1u);
            EXPECT_EQ(f.script, movie.script);
            EXPECT_EQ(f.metadataTitle, QLatin1String(movie.title));
            // A movie with no product info must give an empty string, matching the empty expected
            // build time.
            EXPECT_EQ(f.productInfo ? f.productInfo->compiled->toString(Qt::ISODate) : QString(),
                      QLatin1String(movie.built));
            EXPECT_EQ(f.fileAttributes.has_value(), movie.script == ScriptKind::ActionScript3);
            // Cut in half: cut short, and never more frames.
            const SwfTagFacts half = walk(bytes.left(bytes.size() / 2));
            EXPECT_EQ(half.state, MovieState::CutShort);
            EXPECT_EQ(half.framesPresent, 0u);
        }
    }
}

} // namespace
