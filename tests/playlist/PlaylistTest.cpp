/*
 * Tests the Playlist's operations by writing lists as short words: parse builds a list with its
 * selection and focus, and show writes it back in the same form. A table of cases runs each
 * operation on a fresh list, then checks the rows and the returned SelectionNews, which is either
 * the title edit's new text or nothing. Further tests drive shuffle with scripted draws and check
 * deleteDead against real files in a temporary folder. They also check append, and compare
 * sortByTitle with an order built directly from QCollator sort keys across several locales and
 * settings.
 */
#include "playlist/Playlist.h"

#include "support/TempDir.h"

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <numeric>
#include <set>

using namespace brindlex;

namespace {

// A list written as words: the title ("_" for an empty one), then "*" when the
// row is selected and "@" when it is focused. Each row's path is "/m/" + its
// word, so the rows stay tellable apart when titles are equal.
Playlist parse(const QString& text)
{
    Playlist list;
    int at = 0;
    for (QString word : text.split(' ', Qt::SkipEmptyParts)) {
        bool selected = false;
        bool focused = false;
        // Strips the markers from the end in any order, so "B*@" and "B@*" both give a selected,
        // focused row "B".
        while (word.endsWith('*') || word.endsWith('@')) {
            (word.endsWith('*') ? selected : focused) = true;
            word.chop(1);
        }
        // Only the part before '#' becomes the title, so "x#1" and "x#2" share the title "x" but
        // keep the distinct paths "/m/x#1" and "/m/x#2".
        const QString title = word.section('#', 0, 0);
        list.append(title == "_" ? QString() : title, "/m/" + word);
        // Called for every row, unselected ones included, so each row's state is set explicitly
        // from its word.
        list.setSelected(at, selected);
        if (focused)
            list.setFocused(at);
        ++at;
    }
    return list;
}

QString show(const Playlist& list)
{
    QStringList words;
    for (int at = 0; at < list.size(); ++at) {
        // Dropping the three characters "/m/" gives back the word parse was given, '#' suffix and
        // "_" included, because the path holds the whole word.
        QString word = list.row(at).path.mid(3);
        if (list.isSelected(at))
            word += '*';
        // focused() is compared with each position; a list with no focus returns -1, as the append
        // test shows, so no row gets "@".
        if (list.focused() == at)
            word += '@';
        words << word;
    }
    return words.join(' ');
}

using Operation = SelectionNews (*)(Playlist&);

SelectionNews up(Playlist& l) { return l.moveUp(); }
SelectionNews down(Playlist& l) { return l.moveDown(); }
SelectionNews all(Playlist& l) { return l.selectAll(); }
SelectionNews none(Playlist& l) { return l.selectNone(); }
SelectionNews invert(Playlist& l) { return l.invertSelection(); }
SelectionNews crop(Playlist& l) { return l.crop(); }
// Operations that report nothing return nullopt, so every operation fits the one Operation
// signature used by the case table.
SelectionNews remove(Playlist& l) { l.deleteSelected(); return std::nullopt; }
SelectionNews reverse(Playlist& l) { l.reverse(); return std::nullopt; }
SelectionNews clear(Playlist& l) { l.clear(); return std::nullopt; }
SelectionNews sort(Playlist& l)
{
    // A fixed English, case-sensitive collation keeps the expected orders in the table, such as "a
    // A b B", independent of the system locale.
    QCollator collation{QLocale(QLocale::English)};
    collation.setCaseSensitivity(Qt::CaseSensitive);
    l.sortByTitle(collation);
    return std::nullopt;
}

} // namespace

TEST(Playlist, OperationsFollowTheirAlgorithms)
{
    struct Case {
        const char* what;
        Operation operation;
        const char* before;
        const char* after;
        const char* shown; // the title edit's text afterwards; nullptr: untouched
    };
    const Case cases[] = {
        // Up and Down: exchanges keep the selection at its positions, then the moved rows are reselected.
        {"up: two separate rows", up, "A B* C D*", "B* A D* C", "D"},
        {"up: a block with a row above", up, "A B C* D* E", "A C* D* B E", "D"},
        {"down: a block with a row below", down, "A B C* D* E", "A B E C* D*", "C"},
        {"up: the top row alone stays", up, "A* B C", "A* B C", nullptr},
        {"up: a block at the top shifts inside itself", up, "A* B* C", "B* A C", "A"},
        {"up: three at the top", up, "A* B* C* D", "B* C* A D", "C"},
        {"down: a block at the bottom shifts inside itself", down, "A B* C*", "A C B*", "C"},
        {"down: the bottom row alone stays", down, "A B C*", "A B C*", nullptr},
        {"up: nothing selected", up, "A B C", "A B C", nullptr},
        {"up: one row", up, "A*", "A*", nullptr},
        {"up: no rows", up, "", "", nullptr},
        {"down: no rows", down, "", "", nullptr},
        {"up: focus stays at its position", up, "A B*@ C", "B* A@ C", "B"},
        {"down: focus stays at its position", down, "A@ B* C", "A@ C B*", "B"},
        // Selection buttons: positions 0 to n-1, the edit shows the last row that changed.
        {"select all", all, "A B* C D", "A* B* C* D*", "D"},
        {"select all: the last row was selected already", all, "A B C*", "A* B* C*", "B"},
        {"select all: every row selected already", all, "A* B*", "A* B*", nullptr},
        {"select none", none, "A* B C* D", "A B C D", "C"},
        {"select none: nothing selected", none, "A B", "A B", nullptr},
        {"invert", invert, "A* B C*", "A B* C", "C"},
        {"invert keeps the focus", invert, "A B@", "A* B*@", "B"},
        {"selection buttons on no rows", invert, "", "", nullptr},
        // Delete and crop.
        {"delete the selected rows", remove, "A* B C* D", "B D", nullptr},
        {"delete with nothing selected", remove, "A B", "A B", nullptr},
        {"delete moves the focus with its row", remove, "A* B C@", "B C@", nullptr},
        {"delete of the focused row leaves none", remove, "A B*@ C", "A C", nullptr},
        {"crop keeps the selected rows, unselected", crop, "A B* C D*", "B D", "D"},
        {"crop with nothing selected empties", crop, "A B", "", "B"},
        {"crop with all selected keeps all", crop, "A* B*", "A B", "B"},
        {"crop: the edit shows the last changed row, gone now", crop, "A* B* C", "A B", "C"},
        // Reverse: exchanges up to the middle.
        {"reverse 1", reverse, "A*", "A*", nullptr},
        {"reverse 2", reverse, "A B", "B A", nullptr},
        {"reverse 3", reverse, "A B C", "C B A", nullptr},
        {"reverse 4: selection stays at positions", reverse, "A* B* C D@", "D* C* B A@", nullptr},
        {"reverse 0", reverse, "", "", nullptr},
        // Sort: whole rows move with their state; empty titles first; equal titles keep their order.
        {"sort: untitled first, then by title", sort, "b a _", "_ a b", nullptr},
        {"sort: rows take their state along", sort, "c* a@ b", "a@ b c*", nullptr},
        {"sort: lower case before upper case", sort, "B b A a", "a A b B", nullptr},
        {"sort: locale-aware, not by code", sort, "b Z a", "a b Z", nullptr},
        {"sort: equal titles keep their order", sort, "x#1 _#1 x#2 _#2 a", "_#1 _#2 a x#1 x#2", nullptr},
        {"sort: accents after their letter", sort, "f \u00e9 e", "e \u00e9 f", nullptr},
        {"sort: no rows", sort, "", "", nullptr},
        // New.
        {"new removes all rows and the focus", clear, "A* B@", "", nullptr},
    };
    // Each case parses a fresh list, and SCOPED_TRACE adds the case's description to any failure
    // inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Playlist list = parse(c.before);
        const SelectionNews shown = c.operation(list);
        EXPECT_EQ(show(list), c.after);
        // A null shown means the operation must return nullopt; otherwise the returned text must
        // equal it exactly.
        if (c.shown)
            EXPECT_EQ(shown, std::optional<QString>(c.shown));
        else
            EXPECT_EQ(shown, std::nullopt);
    }
}

TEST(Playlist, SortedTitlesFollowTheCollationAndEmptyComesFirst)
{
    // A title of characters the collation ignores still sorts after the empty one.
    Playlist list;
    // The ignorable title is appended first, so only an explicit empty-first rule, and not a
    // stable order, can put "/m/empty" at row 0.
    list.append(QStringLiteral("\u0001"), "/m/ignored");
    list.append(QString(), "/m/empty");
    QCollator collation{QLocale(QLocale::English)};
    list.sortByTitle(collation);
    EXPECT_EQ(list.row(0).path, "/m/empty");
    EXPECT_EQ(list.row(1).path, "/m/ignored");
}

TEST(Playlist, ShuffleVisitsEveryPositionWithTheDrawnPartner)
{
    Playlist list = parse("A* B C D@");
    // Draws given in order: 2 for position 0, 2 for 1, 2 for 2 (itself), 0 for 3.
    std::deque<quint32> draws{2, 2, 2, 0};
    std::vector<quint32> bounds;
    list.shuffle([&](quint32 bound) {
        bounds.push_back(bound);
        const quint32 j = draws.front();
        draws.pop_front();
        return j;
    });
    // A B C D -> C B A D -> C A B D -> C A B D -> D A B C; states stay at positions.
    EXPECT_EQ(show(list), "D* A B C@");
    // Every call receives the full size 4 as its bound, not a range that shrinks as positions are
    // visited.
    EXPECT_EQ(bounds, (std::vector<quint32>{4, 4, 4, 4}));

    Playlist one = parse("A*");
    // With one row the draw is bound - 1 = 0, so the row can only be exchanged with itself.
    one.shuffle([](quint32 bound) { return bound - 1; });
    EXPECT_EQ(show(one), "A*");
    Playlist empty;
    // An empty list must finish without asking for any draw.
    empty.shuffle([](quint32) -> quint32 { ADD_FAILURE() << "no draw for an empty list"; return 0; });
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Playlist, ShuffleKeepsEveryRowOnce)
{
    Playlist list;
    for (int i = 0; i < 200; ++i)
        list.append(QString(), QString::number(i));
    quint32 state = 12345;
    list.shuffle([&](quint32 bound) {
        // A linear congruential step with a fixed seed makes the run repeatable; the test only
        // checks that all 200 distinct paths survive, meaning shuffle permuted the rows.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    });
    std::set<QString> paths;
    for (const MovieRow& row : list.rows())
        paths.insert(row.path);
    EXPECT_EQ(paths.size(), 200u);
}

TEST(Playlist, DeleteDeadKeepsRowsWhosePathIsAFile)
{
    test::TempDir dir;
    const QString file = dir.write("movie.swf", "FWS");
    QDir().mkpath(dir.file("folder.swf"));
    // Rows: a file, a folder, a missing file, an empty path, and the file again. Only rows 0 and 4
    // have a path that is an existing file.
    Playlist list;
    list.append("titled", file);
    list.append("", dir.file("folder.swf"));
    list.append("gone", dir.file("missing.swf"));
    list.append("empty path", "");
    list.append("", file);
    // The selected row is the folder, which gets deleted, so no selection is left; the focus on
    // row 4 follows its row to position 1.
    list.setSelected(1, true);
    list.setFocused(4);
    list.deleteDead(&Playlist::fileExists);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.row(0).title, "titled");
    EXPECT_EQ(list.row(1).title, "");
    EXPECT_EQ(list.focused(), 1);
    EXPECT_EQ(list.selectedCount(), 0);
}

TEST(Playlist, AppendKeepsRowsAsGivenAndUnselected)
{
    Playlist list = parse("A*");
    // Duplicate paths are kept as given, and appended rows start unselected, so only the original
    // "A*" stays selected.
    list.append({{"", "/x.swf"}, {"", "/x.swf"}});
    list.append("t", "/y.swf");
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.row(1).path, "/x.swf");
    EXPECT_EQ(list.row(2).path, "/x.swf");
    EXPECT_EQ(list.selectedCount(), 1);
    // Position 7 is outside the four rows, so the focus stays at -1.
    list.setFocused(7);
    EXPECT_EQ(list.focused(), -1);
}

namespace {

// The order QCollator's own keys give: empty titles first, then by key, equal
// keys in their rows' order.
QStringList sortedByQCollator(const QStringList& titles, const QCollator& collation)
{
    // order holds row indices, and stable_sort keeps rows with equal keys in their original order.
    std::vector<int> order(std::size_t(titles.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<QCollatorSortKey> keys;
    for (const QString& title : titles)
        keys.push_back(collation.sortKey(title));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& x = titles[a];
        const QString& y = titles[b];
        // An empty title precedes any non-empty one; two empty titles compare false both ways, so
        // stability keeps them in row order.
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() && !y.isEmpty();
        return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });
    QStringList sorted;
    for (int at : order)
        sorted << QString::number(at) + ':' + titles[at];
    return sorted;
}

} // namespace

// Sort makes its own keys for speed; the order must stay QCollator's, byte for
// byte, in every locale and setting.
TEST(Playlist, SortGivesTheOrderOfQCollatorsKeys)
{
    // Includes duplicates ("b" and "a" twice), an empty title, combining marks, control
    // characters, and titles sharing a 3000-character prefix.
    QStringList titles = {
        "b", "a", "B", "A", "", "a", "ab", "a b", "a-b", "a_b", "a.b", "A1", "a10", "a2", "a02", " a", "\u00e9", "e\u0301",
        "e", "f", "\u00e4", "a\u0308", "z", "\u00f6", "o", "\u00df", "ss", "SS", "\u0131", "I", "i", "\u0130", "\u00c5",
        "\u00e5", "aa", "\u52a8\u753b", "\u52a8", "\u753b", "\u4e2d\u6587", "\u3042", "\u30a2", "\uff21", "\uFB01", "fi",
        "\U0001F600", "\uE000", "\u0001", QString(QChar(0)), "x\u0000y", "\u0300", "a\u0323\u0302", "a\u0302\u0323", "\u1ea0",
        "Collected movie 12 (intro)", "Collected movie 2 (intro)", "collected Movie 2 (intro)", QString(3000, 'k') + "b",
        QString(3000, 'k') + "a", "-", "--", "\"", "'", "!!", "[x]", "(x)", "\t", "b",
    };
    struct Setting {
        const char* locale;
        Qt::CaseSensitivity caseSensitivity;
        bool numeric;
        bool ignorePunctuation;
    };
    const Setting settings[] = {
        {"C", Qt::CaseSensitive, false, false},        {"en_US", Qt::CaseSensitive, false, false},
        {"de_DE", Qt::CaseSensitive, false, false},    {"sv_SE", Qt::CaseSensitive, false, false},
        {"tr_TR", Qt::CaseSensitive, false, false},    {"zh_CN", Qt::CaseSensitive, false, false},
        {"zh_TW", Qt::CaseSensitive, false, false},    {"ja_JP", Qt::CaseSensitive, false, false},
        {"en_US", Qt::CaseInsensitive, false, false},  {"en_US", Qt::CaseSensitive, true, false},
        {"en_US", Qt::CaseSensitive, false, true},     {"C", Qt::CaseInsensitive, false, false},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(s.locale) + (s.caseSensitivity == Qt::CaseSensitive ? "" : " ignoring case") +
                     (s.numeric ? " numeric" : "") + (s.ignorePunctuation ? " ignoring punctuation" : ""));
        QCollator collation{QLocale(QString::fromLatin1(s.locale))};
        collation.setCaseSensitivity(s.caseSensitivity);
        collation.setNumericMode(s.numeric);
        collation.setIgnorePunctuation(s.ignorePunctuation);
        // Enough rows that the keys are made on more than one thread.
        QStringList many;
        // Round 0 and every third round add the titles unchanged; other rounds append the digit
        // round % 7. This continues until at least 20000 titles exist.
        for (int round = 0; many.size() < 20000; ++round) {
            for (const QString& title : titles)
                many << (round % 3 == 0 ? title : title + QString::number(round % 7));
        }
        // A series: every key starts alike for a long way, some end there.
        QStringList series;
        for (int i = 0; i < 20000; ++i)
            series << QStringLiteral("Collected movie %1 (intro)").arg((i * 7919) % 20000).left(16 + i % 12);
        for (const QStringList& list : {titles, many, series}) {
            Playlist playlist;
            for (const QString& title : list)
                playlist.append(title, QString::number(playlist.size()));
            playlist.sortByTitle(collation);
            QStringList sorted;
            for (const MovieRow& row : playlist.rows())
                sorted << row.path + ':' + row.title;
            // Both lists are written as "index:title", so any difference in order, including among
            // equal keys, fails this check.
            EXPECT_EQ(sorted, sortedByQCollator(list, collation));
        }
    }
}
