/*
 * Tests IniDocument's reading side. fromBytes parses profile-file bytes once, and value() returns
 * an optional so a missing key differs from an empty one. readString layers default handling on
 * top, hasSection and keyNames expose the file's structure, and keyNames follows the system's
 * fixed-size name buffer. The rules pinned here include ASCII-only case folding, blank trimming
 * that counts \v, \f and 0x1A as blanks, removal of one matching quote pair, first-wins for
 * duplicate keys and sections, zero bytes ending names and values, and a 2047-byte value limit.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace brindlex;

namespace {

// Turns the optional bytes into an optional std::string so gtest can compare against rows and
// print them readably, keeping nullopt (missing) apart from "" (empty).
std::optional<std::string> asText(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return bytes->toStdString();
}

// The explicit length keeps embedded zero bytes, where a plain C string would stop at the first
// one. For example, "[s]\nk=ab\0cd\n" is 12 bytes: 6 for "[s]\nk=", then "ab", the zero, "cd" and
// '\n'.
QByteArray bytes(const char* text, std::size_t size)
{
    return QByteArray(text, qsizetype(size));
}

} // namespace

TEST(IniFileRead, ValuesFollowTheProfileRules)
{
    using namespace std::string_literals;
    // A nullopt in expected means the key must read as missing, while "" means present and empty.
    struct Case {
        const char* rule;
        QByteArray file;
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    // The 3000-byte value runs past the limit, and cutValue is the 2047 bytes that reading keeps.
    const std::string longValue(3000, 'x');
    const std::string cutValue(2047, 'x');
    // Some rows are not obvious. A line without '=' still claims its key, so in "[s]\nk\nk=v" k
    // reads as missing. A header name runs to its last ']', so "[a]b]" names section "a]b". Only
    // one matching quote pair comes off, and only after outer blanks are dropped, so ""v"" gives
    // "v" with quotes. A ';' line is found when asked for by its full name, such as ";k". A zero
    // byte ends the value, key or section name it falls in.
    const Case cases[] = {
        {"plain key", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"section name in any letter case", "[Playlist]\nk=v\n", "PLAYLIST", "k", "v"},
        {"key name in any letter case", "[s]\nNumberOfEntries=3\n", "s", "numberofentries", "3"},
        {"only ASCII letters fold", "[s]\n\xC4=v\n", "s", "\xE4", std::nullopt},
        {"blanks around name and value dropped", "[s]\n \t k \t= \t v w \t\n", "s", "k", "v w"},
        {"blanks around the asked names dropped", "[s]\nk=v\n", " s\t", "\tk ", "v"},
        {"blanks around the header and inside its brackets", "  [ s ]  \nk=v\n", "s", "k", "v"},
        {"vertical tab, form feed and DOS end-of-file are blanks too", "[s]\n\v\x1A k\f=\x1A\fv w\v\t\n", "s", "k", "v w"},
        {"an old file's last line ends with DOS end-of-file", "[playlist]\r\nNumberOfEntries=3\x1A", "playlist", "NumberOfEntries", "3"},
        {"... also after its line break", "[playlist]\r\nNumberOfEntries=3\r\n\x1A", "playlist", "NumberOfEntries", "3"},
        {"those blanks around a header", "\f[\vs\x1A]\x1A\nk=v\n", "s", "k", "v"},
        {"those blanks around the asked names", "[s]\nk=v\n", "\x1As\f", "\vk\x1A", "v"},
        {"other control bytes stay part of the value", "[s]\nk=\x01v\x1B\n", "s", "k", "\x01v\x1B"},
        {"double quotes removed", "[s]\nk=\"  v  \"\n", "s", "k", "  v  "},
        {"single quotes removed", "[s]\nk='v'\n", "s", "k", "v"},
        {"blanks outside the quotes dropped first", "[s]\nk=  \"v\"  \n", "s", "k", "v"},
        {"quotes that do not match are kept", "[s]\nk=\"v'\n", "s", "k", "\"v'"},
        {"only one pair of quotes removed", "[s]\nk=\"\"v\"\"\n", "s", "k", "\"v\""},
        {"a lone quote is kept", "[s]\nk=\"\n", "s", "k", "\""},
        {"a quote inside the value is kept", "[s]\nk=it's\n", "s", "k", "it's"},
        {"empty quotes give an empty value", "[s]\nk=\"\"\n", "s", "k", ""},
        {"value after the first equals sign, whole", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"empty value is present, not missing", "[s]\nk=\n", "s", "k", ""},
        {"line without equals sign reads as missing", "[s]\nk\n", "s", "k", std::nullopt},
        {"line without equals sign hides a later line", "[s]\nk\nk=v\n", "s", "k", std::nullopt},
        {"first of equal keys wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"second section of the same name is not read", "[s]\na=1\n[S]\nb=2\n", "s", "b", std::nullopt},
        {"first section of the same name is read", "[s]\na=1\n[S]\na=2\n", "S", "a", "1"},
        {"missing section", "[s]\nk=v\n", "t", "k", std::nullopt},
        {"missing key", "[s]\nk=v\n", "s", "j", std::nullopt},
        {"key lines before any section belong to none", "k=v\n[s]\n", "s", "k", std::nullopt},
        {"... not even to an empty section name", "k=v\n[s]\n", "", "k", std::nullopt},
        {"a comment line is skipped", "[s]\n;k=v\nk=w\n", "s", "k", "w"},
        {"a comment line is a key of its own name", "[s]\n;k=v\n", "s", ";k", "v"},
        {"blank lines are skipped", "[s]\n\n \t \nk=v\n", "s", "k", "v"},
        {"CRLF line ends are not part of the value", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"a lone CR ends a line", "[s]\rk=1\rj=2", "s", "j", "2"},
        {"text after the closing bracket is ignored", "[s] ; the section\nk=v\n", "s", "k", "v"},
        {"the header ends at its last closing bracket", "[a]b]\nk=v\n", "a]b", "k", "v"},
        {"an open bracket without a closing one is a key", "[s]\n[x=1\n", "s", "[x", "1"},
        {"the line after a broken header stays in the section", "[s]\n[x\nk=v\n", "s", "k", "v"},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
        {"bytes above 127 come back as they are", "[s]\nk=\xE4\xB8\xAD\xFF\n", "s", "k", "\xE4\xB8\xAD\xFF"},
        {"a zero byte ends a value", bytes("[s]\nk=ab\0cd\n", 12), "s", "k", "ab"},
        {"a zero byte ends a key name", bytes("[s]\nk\0junk=v\n", 13), "s", "k", "v"},
        {"a zero byte ends a section name", bytes("[s\0t]\nk=v\n", 10), "s", "k", "v"},
        {"a value is cut to 2047 bytes", QByteArray("[s]\nk=") + longValue.c_str() + "\n", "s", "k", cutValue},
        {"a quoted value loses its quotes, then is cut", QByteArray("[s]\nk=\"") + longValue.c_str() + "\"\n", "s", "k", cutValue},
        {"a value of 2047 bytes is whole", QByteArray("[s]\nk=") + cutValue.c_str(), "s", "k", cutValue},
        {"an empty key name finds nothing", "[s]\n=v\n", "s", "", std::nullopt},
        {"an empty file", "", "s", "k", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Each row parses its own document, so no row depends on another.
        const IniDocument document = IniDocument::fromBytes(c.file);
        EXPECT_EQ(asText(document.value(c.section, c.key)), c.expected);
    }
}

TEST(IniFileRead, ReadStringGivesTheDefaultAsTheSystemReturnsIt)
{
    const IniDocument document = IniDocument::fromBytes("[Messages]\nEmpty=\nNotFlash=%s is not a movie\n");
    EXPECT_EQ(document.readString("Messages", "NotFlash", "NotFlash"), "%s is not a movie");
    // A key that is present but empty gives "", not the default.
    EXPECT_EQ(document.readString("Messages", "Empty", "Empty"), "");
    EXPECT_EQ(document.readString("Messages", "Missing", "Missing"), "Missing");
    // A missing section also gives the default.
    EXPECT_EQ(document.readString("Info", "Language", "Unknown"), "Unknown");
    // The system drops trailing spaces of a default and returns it through the same buffer.
    EXPECT_EQ(document.readString("Info", "Language", " Unknown  "), " Unknown");
    // A default longer than the limit is cut to kMaxValueBytes, the same as a value read from the
    // file.
    EXPECT_EQ(document.readString("Info", "Language", QByteArray(3000, 'd')).size(), IniDocument::kMaxValueBytes);
}

TEST(IniFileRead, HasSectionAndKeyNamesFollowTheFile)
{
    const IniDocument document = IniDocument::fromBytes(
        "[frmBrindlex]\r\n"
        "Caption=Title\r\n"
        "  tsAbout.Caption = About \r\n"
        "; a comment\r\n"
        "no equals sign\r\n"
        "=no name\r\n"
        "caption=second\r\n"
        "\r\n"
        "[FRMBRINDLEX]\r\n"
        "Later=1\r\n");
    // Section lookup folds letter case.
    EXPECT_TRUE(document.hasSection("frmbrindlex"));
    EXPECT_FALSE(document.hasSection("Font"));
    // keyNames lists only the first matching section, in file order, with each name as written but
    // without surrounding blanks. It skips lines without '=' and the empty name. "caption" is
    // listed beside "Caption", and "Later" from the second same-named section is absent.
    const QList<QByteArray> expected{"Caption", "tsAbout.Caption", "caption"};
    EXPECT_EQ(document.keyNames("FrmBrindlex"), expected);
    EXPECT_TRUE(document.keyNames("Font").isEmpty());
}

// The names come through a 16384-byte buffer: each name and its zero byte,
// then one more zero byte to end the list. 163 names of 99 bytes take 16300
// bytes, which leaves 83 bytes for the names below.
TEST(IniFileRead, KeyNamesStopAtTheEndOfTheNameBuffer)
{
    struct Case {
        const char* what;
        // The names are made of 'a', then 'b', so each one is told apart in the result.
        QList<int> lastLengths;      // lengths of the names after the 163 long ones
        QList<int> expectedLengths;  // what comes back of them
    };
    // Worked rows: an 82-byte name plus its zero uses all 83 bytes, so "b" is lost. An 83-byte
    // name is cut to 82. An 80-byte name uses 81, which leaves 2 bytes for one byte of "b" and its
    // zero. An 81-byte name leaves 1 byte, which holds no name.
    const Case cases[] = {
        {"a name that fills the buffer exactly is whole, the next is lost", {82, 2}, {82}},
        {"a name one byte too long loses its last byte", {83, 2}, {82}},
        {"with two bytes left the next name keeps one byte", {80, 2}, {80, 1}},
        {"with one byte left the next name is lost", {81, 2}, {81}},
        {"names that fit are all listed", {40, 40}, {40, 40}},
    };
    QByteArray head = "[Messages]\r\n";
    for (int i = 0; i < 163; ++i)
        head += QByteArray::number(i).rightJustified(99, 'k') + "=v\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = head;
        for (int i = 0; i < c.lastLengths.size(); ++i)
            file += QByteArray(c.lastLengths[i], char('a' + i)) + "=v\r\n";
        const QList<QByteArray> names = IniDocument::fromBytes(file).keyNames("Messages");
        ASSERT_EQ(names.size(), 163 + c.expectedLengths.size());
        // The last long name arrives whole, so any cut falls only on the names after it.
        EXPECT_EQ(names[162], QByteArray::number(162).rightJustified(99, 'k'));
        for (int i = 0; i < c.expectedLengths.size(); ++i)
            EXPECT_EQ(names[163 + i], QByteArray(c.expectedLengths[i], char('a' + i)));
    }
}
