#include "collection/Duplicates.h"
#include "platform/FileSystemName.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// The default test movie with one field changed.
template <typename Change>
QByteArray movieWith(Change change)
{
    SwfMovie movie;
    change(movie);
    return makeSwf(movie);
}

// A movie of about `size` bytes whose body is a Metadata tag of `fill`,
// with `mark` as its last byte: movies that differ only at their end.
QByteArray bigMovie(qsizetype size, char fill = 'a', char mark = 'z')
{
    QByteArray xml(size, fill);
    xml.back() = mark;
    return movieWith([&](SwfMovie& m) { m.tags = {SwfTag::metadata(xml), SwfTag::showFrame(), SwfTag::end()}; });
}

// What a run learnt, kept in memory as an index would keep it: by path,
// for as long as the file's stamp holds.
class MapMemory : public ComparisonMemory {
public:
    LearntComparison recall(const MovieFile& file) override
    {
        const std::lock_guard lock(m_mutex);
        const auto known = m_known.find(file.path);
        return known != m_known.end() && known->second.first == file.movie.stamp ? known->second.second
                                                                                 : LearntComparison{};
    }
    void learn(const MovieFile& file, const LearntComparison& learnt) override
    {
        const std::lock_guard lock(m_mutex);
        auto& [stamp, kept] = m_known[file.path];
        if (stamp != file.movie.stamp || kept.offset != learnt.offset)
            kept = {.offset = learnt.offset};
        stamp = file.movie.stamp;
        if (!learnt.raw.isEmpty())
            kept.raw = learnt.raw;
        kept.start = learnt.start ? learnt.start : kept.start;
        kept.whole = learnt.whole ? learnt.whole : kept.whole;
        kept.standing = learnt.standing ? learnt.standing : kept.standing;
    }

private:
    std::mutex m_mutex;
    std::map<QByteArray, std::pair<FileStamp, LearntComparison>> m_known;
};

class Files {
public:
    // Writes `bytes` as `name` and probes it as the walk would.
    void add(const QString& name, const QByteArray& bytes, bool projector = false)
    {
        addPath(m_dir.write(name, bytes), projector);
    }
    void addPath(const QString& path, bool projector = false)
    {
        const QByteArray bytes = encodeFileName(path);
        const ContentProbe probe = ProbeMovieContent(bytes, ProbeHint::Untyped, projector);
        ASSERT_EQ(probe.verdict, ContentVerdict::Movie) << path.toStdString();
        m_names.push_back(path.mid(m_dir.path().size() + 1));
        m_files.push_back({bytes, probe.movie});
    }
    [[nodiscard]] QString file(const QString& name) const { return m_dir.file(name); }
    [[nodiscard]] const TempDir& dir() const { return m_dir; }

    // The groups by name, and the skipped movies as "name: problem".
    struct Outcome {
        std::vector<QStringList> groups;
        QStringList skipped;
        QStringList states; // of each group
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    // The outcome, checked to be the same with a memory of what was learnt:
    // on a first run that fills it and on a second that reads from it.
    [[nodiscard]] Outcome group() const
    {
        const Outcome fresh = groupWith(nullptr);
        MapMemory memory;
        EXPECT_TRUE(groupWith(&memory) == fresh) << "first run with a memory";
        EXPECT_TRUE(groupWith(&memory) == fresh) << "second run with a memory";
        return fresh;
    }
    [[nodiscard]] Outcome groupWith(ComparisonMemory* memory) const
    {
        const DuplicateGroups result = GroupDuplicateMovies(m_files, memory);
        Outcome outcome;
        for (const auto& group : result.groups) {
            QStringList names;
            for (qsizetype index : group)
                names << m_names[size_t(index)];
            outcome.groups.push_back(names);
            outcome.states << movieStateName(result.standings.at(group.front()).state);
        }
        static const char* const problems[] = {"cannot open", "read error", "changed", "damaged"};
        for (const SkippedMovie& s : result.skipped)
            outcome.skipped << m_names[size_t(s.index)] + ": " + problems[int(s.problem)];
        return outcome;
    }

private:
    TempDir m_dir;
    std::vector<QString> m_names;
    std::vector<MovieFile> m_files;
};

TEST(MovieDuplicatesTest, TheSameMovieWhateverItsCompressionOrContainer)
{
    const QByteArray fws = makeSwf({});
    SwfMovie otherBody;
    otherBody.tags = {SwfTag::setBackgroundColor(0, 0, 0), SwfTag::showFrame(), SwfTag::end()};
    const QByteArray sameLengthOtherBody = makeSwf(otherBody);
    ASSERT_EQ(sameLengthOtherBody.size(), fws.size());

    Files files;
    files.add("1-other-body.swf", compressCws(sameLengthOtherBody));
    files.add("2.swf", fws);
    files.add("3-other-version", compressCws(movieWith([](SwfMovie& m) { m.version = 7; })));
    files.add("4.cws", compressCws(fws));
    files.add("5.zws", compressZws(fws));
    files.add("6-trailing", fws + "bytes after the movie");
    files.add("7-alone", movieWith([](SwfMovie& m) { m.frameCount = 2; }));
    files.add("8-projector.exe", makeWindowsProjector(compressCws(fws)), true);
    files.add("9-other-body.zws", compressZws(sameLengthOtherBody));
    files.add("a-other-version", movieWith([](SwfMovie& m) { m.version = 7; }));

    const Files::Outcome outcome = files.group();
    const std::vector<QStringList> expected = {
        {"1-other-body.swf", "9-other-body.zws"},
        {"2.swf", "4.cws", "5.zws", "6-trailing", "8-projector.exe"},
        {"3-other-version", "a-other-version"},
    };
    EXPECT_EQ(outcome.groups, expected);
    EXPECT_TRUE(outcome.skipped.isEmpty()) << outcome.skipped.join(", ").toStdString();
}

TEST(MovieDuplicatesTest, BodiesLongerThanTheFirstBlockAreComparedToTheirEnd)
{
    const qsizetype size = kFirstBlockBytes * 3;
    Files files;
    files.add("a.swf", bigMovie(size));
    files.add("b.cws", compressCws(bigMovie(size)));
    files.add("c-differs-at-the-end.cws", compressCws(bigMovie(size, 'a', 'y')));
    files.add("d.zws", compressZws(bigMovie(size)));
    files.add("e-differs-at-the-end.swf", bigMovie(size, 'a', 'y'));
    const Files::Outcome outcome = files.group();
    const std::vector<QStringList> expected = {{"a.swf", "b.cws", "d.zws"},
                                               {"c-differs-at-the-end.cws", "e-differs-at-the-end.swf"}};
    EXPECT_EQ(outcome.groups, expected);
    EXPECT_TRUE(outcome.skipped.isEmpty());
}

TEST(MovieDuplicatesTest, BrokenOrChangedMoviesAreLeftOutAndSaid)
{
    const qsizetype size = kFirstBlockBytes * 2;
    const QByteArray fws = bigMovie(size);
    const QByteArray cws = compressCws(fws);
    // Same header, damaged after the first block: the end of the stream
    // garbled (which may decode to other bytes or fail), or cut off.
    QByteArray garbled = cws;
    for (qsizetype i = cws.size() - 40; i < cws.size(); ++i)
        garbled[i] = char(garbled[i] ^ 0x5A);
    // A ZWS movie declaring one byte more than its stream holds, and a CWS
    // movie that really holds that byte: the two begin alike.
    QByteArray longer = fws + 'x';
    longer.replace(4, 4, littleEndian32(quint32(longer.size())));
    QByteArray lying = compressZws(fws);
    lying.replace(4, 4, longer.mid(4, 4));

    Files files;
    files.add("a.swf", fws);
    files.add("b-cut.cws", cws.left(cws.size() - 20));
    files.add("c-garbled.cws", garbled);
    files.add("d.cws", cws);
    files.add("e-changes.swf", fws);
    files.add("f-vanishes.swf", fws);
    files.add("g-lying.zws", lying);
    files.add("h-longer.cws", compressCws(longer));
    // Changed after it was found, its size kept: the stamp still tells.
    QFile changing(files.file("e-changes.swf"));
    ASSERT_TRUE(changing.open(QIODevice::ReadWrite));
    changing.seek(100);
    changing.write("X");
    changing.close();
    ASSERT_TRUE(QFile::remove(files.file("f-vanishes.swf")));

    const auto before = TempDir::filesBelow(files.dir().path());
    const Files::Outcome outcome = files.group();
    EXPECT_EQ(outcome.groups, (std::vector<QStringList>{{"a.swf", "d.cws"}}));
    QStringList skipped = outcome.skipped;
    skipped.removeOne(QStringLiteral("c-garbled.cws: damaged"));
    EXPECT_EQ(skipped, (QStringList{"b-cut.cws: damaged", "e-changes.swf: changed", "f-vanishes.swf: changed",
                                    "g-lying.zws: damaged"}));
    EXPECT_EQ(TempDir::filesBelow(files.dir().path()), before) << "nothing written";
}

TEST(MovieDuplicatesTest, BombsStopAtTheirDeclaredLength)
{
    // Each inflates to 16 MiB but declares 4 KiB: the rest is not theirs.
    const quint32 declared = 4096;
    QByteArray fws = movieWith([&](SwfMovie& m) { m.declaredLength = declared; });
    fws.append(QByteArray(declared - fws.size(), '\0'));
    const auto bomb = [&](char tail) { return compressCws(fws + QByteArray(16 << 20, tail)); };
    Files files;
    files.add("a.cws", bomb('\0'));
    files.add("b.cws", bomb('\1'));
    files.add("c.swf", fws);
    const Files::Outcome outcome = files.group();
    EXPECT_EQ(outcome.groups, (std::vector<QStringList>{{"a.cws", "b.cws", "c.swf"}}));
    EXPECT_TRUE(outcome.skipped.isEmpty());
}

TEST(MovieDuplicatesTest, AFileReachedTwiceThroughLinksIsOneCopy)
{
    Files files;
    const QByteArray fws = makeSwf({});
    // Linked first: a new link is a change to the file it names.
    const QString original = files.dir().write("a.swf", fws);
    ASSERT_EQ(::link(encodeFileName(original), encodeFileName(files.file("b-hard-link"))), 0);
    ASSERT_EQ(::symlink("a.swf", encodeFileName(files.file("c-symbolic-link"))), 0);
    files.addPath(original);
    files.addPath(files.file("b-hard-link"));
    files.addPath(files.file("c-symbolic-link"));
    EXPECT_TRUE(files.group().groups.empty());
    files.add("d-copy.cws", compressCws(fws));
    EXPECT_EQ(files.group().groups, (std::vector<QStringList>{{"a.swf", "d-copy.cws"}}));
}

TEST(MovieDuplicatesTest, CopiesAreGroupedByTheirBytesWithoutDecoding)
{
    const QByteArray fws = bigMovie(kFirstBlockBytes * 2);
    QByteArray cut = compressCws(fws);
    cut.chop(20);
    QByteArray otherSameSize = fws;
    otherSameSize[otherSameSize.size() - 2] = 'b';
    Files files;
    // Copies of a cut-off file, alone under their header: the same bytes are
    // the same file, listed together; no decode says more.
    files.add("a-cut.cws", cut);
    files.add("b-cut-copy.cws", cut);
    // Plain movies of one size: told apart by their bytes alone.
    files.add("c.swf", movieWith([](SwfMovie& m) { m.frameCount = 3; }));
    files.add("d.swf", movieWith([](SwfMovie& m) { m.frameCount = 4; }));
    files.add("e-copy.swf", movieWith([](SwfMovie& m) { m.frameCount = 3; }));
    const Files::Outcome outcome = files.group();
    EXPECT_EQ(outcome.groups, (std::vector<QStringList>{{"a-cut.cws", "b-cut-copy.cws"}, {"c.swf", "e-copy.swf"}}));
    EXPECT_TRUE(outcome.skipped.isEmpty()) << outcome.skipped.join(", ").toStdString();

    // Beside the same movie in another form, the cut-off copies are decoded
    // once and both left out; a same-size file that differs in one byte is
    // not a copy.
    files.add("f.swf", fws);
    files.add("g-other.swf", otherSameSize);
    files.add("h.zws", compressZws(fws));
    const Files::Outcome beside = files.group();
    EXPECT_EQ(beside.groups, (std::vector<QStringList>{{"c.swf", "e-copy.swf"}, {"f.swf", "h.zws"}}));
    EXPECT_EQ(beside.skipped, (QStringList{"a-cut.cws: damaged", "b-cut-copy.cws: damaged"}));
}

TEST(MovieDuplicatesTest, ManyMoviesKeepTheirOrderAndStateWhileTheirWalksRunAside)
{
    // Walks run on helper threads while the next movies are read: the
    // groups, their order and their states must be what one thread gives.
    Files files;
    std::vector<QStringList> expected;
    QStringList states;
    std::vector<QStringList> cutGroups;
    std::vector<QByteArray> zws;
    for (int i = 0; i < 40; ++i)
        zws.push_back(compressZws(bigMovie(3000 + i * 16, char('a' + i % 26), char('A' + i % 26))));
    for (int copy = 0; copy < 3; ++copy) {
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("m%1-%2.zws").arg(i).arg(copy);
            files.add(name, zws[size_t(i)]);
            if (copy == 0)
                expected.push_back({});
            expected[size_t(i)] << name;
        }
    }
    for (int i = 0; i < 40; i += 7) {
        // The same movie in another form joins its group.
        const QString name = QStringLiteral("m%1-twin.cws").arg(i);
        files.add(name, compressCws(bigMovie(3000 + i * 16, char('a' + i % 26), char('A' + i % 26))));
        expected[size_t(i)] << name;
    }
    for (int i = 0; i < 40; ++i)
        states << "complete";
    for (int i = 0; i < 40; i += 5) {
        // Copies cut short, alone under their header: a group of their own.
        const QByteArray whole = compressCws(bigMovie(70000 + i, 'x'));
        const QByteArray cut = whole.left(whole.size() / 2);
        const QString a = QStringLiteral("cut%1-a.cws").arg(i);
        const QString b = QStringLiteral("cut%1-b.cws").arg(i);
        files.add(a, cut);
        files.add(b, cut);
        expected.push_back({a, b});
        states << "cut short";
    }
    const Files::Outcome outcome = files.group();
    EXPECT_EQ(outcome.groups, expected);
    EXPECT_EQ(outcome.states, states);
    EXPECT_TRUE(outcome.skipped.isEmpty()) << outcome.skipped.join(", ").toStdString();
}

TEST(MovieDuplicatesTest, LargeFilesAreComparedByReadingThemSideBySide)
{
    // Beyond what is kept in memory while a size is compared.
    const qsizetype size = (16 << 20) + 4096;
    const QByteArray fws = bigMovie(size);
    Files files;
    files.add("a.swf", fws);
    files.add("b-differs-at-the-end.swf", bigMovie(size, 'a', 'y'));
    files.add("c-copy.swf", fws);
    files.add("d.cws", compressCws(fws));
    files.add("e-copy.swf", fws);
    const Files::Outcome outcome = files.group();
    EXPECT_EQ(outcome.groups, (std::vector<QStringList>{{"a.swf", "c-copy.swf", "d.cws", "e-copy.swf"}}));
    EXPECT_TRUE(outcome.skipped.isEmpty()) << outcome.skipped.join(", ").toStdString();
}

} // namespace
