/*
 * Checks that IniDocument edits a file's bytes one key at a time. fromBytes takes the text,
 * writeString and ensureSection change it, and bytes() gives it back. Most tests compare the whole
 * resulting text, so any stray change to a byte outside the edited line fails them. The other
 * tests parse the edited document's bytes again with fromBytes and require the same answers from
 * value and keyNames. A write must therefore leave the document as a fresh read of its own text
 * would see it.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace brindlex;

namespace {

// Parses before, makes one writeString call and returns the whole text as std::string, so
// EXPECT_EQ compares and prints plain strings.
std::string written(const QByteArray& before, const char* section, const char* key, const QByteArray& value)
{
    IniDocument document = IniDocument::fromBytes(before);
    document.writeString(section, key, value);
    return document.bytes().toStdString();
}

} // namespace

TEST(IniFileWrite, OneKeyWriteChangesOnlyWhatItMust)
{
    // rule names the behaviour the case checks and is shown through SCOPED_TRACE when the case
    // fails.
    struct Case {
        const char* rule;
        QByteArray before;
        const char* section;
        const char* key;
        QByteArray value;
        std::string after;
    };
    // Example from the existing-key case: section "S" and key "KEY" match "[s]" and "  Key"
    // without regard to letter case. The bytes "  Key \t=" stay, and " old ; c" after the equals
    // sign becomes "new". The last case shows that a key made only of a blank leaves the text
    // untouched.
    const Case cases[] = {
        {"a new file gets the section and the key, CRLF", "", "playlist", "SWFFile0", "C:\\m\\a.swf",
         "[playlist]\r\nSWFFile0=C:\\m\\a.swf\r\n"},
        {"a missing section is appended at the end", "[a]\r\nx=1\r\n", "b", "y", "2",
         "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"... after the blank lines that end the file", "[a]\r\nx=1\r\n\r\n", "b", "y", "2",
         "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
        {"an existing key keeps its line up to the equals sign", "[s]\r\n  Key \t= old ; c\r\nz=1\r\n", "S", "KEY", "new",
         "[s]\r\n  Key \t=new\r\nz=1\r\n"},
        {"only the first line of a key changes", "[s]\nk=1\nk=2\n", "s", "k", "3",
         "[s]\nk=3\nk=2\n"},
        {"a key line without equals sign gets one", "[s]\nflag\n", "s", "flag", "1",
         "[s]\nflag=1\n"},
        {"a missing key goes after the section's last line, before blank lines",
         "[a]\r\nx=1\r\n\r\n\r\n[b]\r\ny=2\r\n", "a", "z", "3",
         "[a]\r\nx=1\r\nz=3\r\n\r\n\r\n[b]\r\ny=2\r\n"},
        {"a comment that ends a section counts as a line", "[a]\nx=1\n; end of a\n\n[b]\n", "a", "z", "3",
         "[a]\nx=1\n; end of a\nz=3\n\n[b]\n"},
        {"an empty section takes the key right after its header", "[a]\n\n[b]\n", "a", "k", "v",
         "[a]\nk=v\n\n[b]\n"},
        {"the section is found in any letter case", "[Playlist]\r\n", "playlist", "k", "v",
         "[Playlist]\r\nk=v\r\n"},
        {"the first of two sections of one name takes the write", "[s]\nk=1\n[t]\n[S]\nj=2\n", "s", "j", "3",
         "[s]\nk=1\nj=3\n[t]\n[S]\nj=2\n"},
        {"a file in LF keeps LF", "[s]\nk=1\n", "s", "j", "2",
         "[s]\nk=1\nj=2\n"},
        {"a file in lone CR keeps lone CR", "[s]\rk=1\r", "s", "j", "2",
         "[s]\rk=1\rj=2\r"},
        {"a last line without a line break gets one first", "[s]\nk=1", "s", "j", "2",
         "[s]\nk=1\nj=2\n"},
        {"... also before a new section", "[s]\r\nk=1", "t", "j", "2",
         "[s]\r\nk=1\r\n[t]\r\nj=2\r\n"},
        {"... also when the header is the last line", "[s]", "s", "k", "v",
         "[s]\r\nk=v\r\n"},
        {"a replaced last line keeps having no line break", "[s]\nk=1", "s", "k", "2",
         "[s]\nk=2"},
        {"an empty value leaves the key with nothing after the equals sign", "[s]\r\nk=old\r\n", "s", "k", "",
         "[s]\r\nk=\r\n"},
        {"a new key with an empty value", "[s]\r\n", "s", "SWFTitle0", "",
         "[s]\r\nSWFTitle0=\r\n"},
        {"key and value are written exactly as passed", "[s]\r\n", "s", " Key ", " \"q\" ; not a comment ",
         "[s]\r\n Key = \"q\" ; not a comment \r\n"},
        {"a byte-order mark stays in front", "\xEF\xBB\xBF[s]\r\n", "s", "k", "v",
         "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
        {"a value ends at its first zero byte", "[s]\n", "s", "k", QByteArray("ab\0cd", 5),
         "[s]\nk=ab\n"},
        {"an empty key name changes nothing", "[s]\n", "s", " ", "v",
         "[s]\n"},
    };
    // Each case starts from its own fromBytes parse, so no case sees another's writes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(written(c.before, c.section, c.key, c.value), c.after);
    }
}

TEST(IniFileWrite, EveryOtherByteOfTheFileStaysAsItWas)
{
    // Holds a byte-order mark, a comment and a key before any section, trailing words after a
    // header, an unclosed "[x", a tab-only line, mixed LF and CRLF endings, and a second playlist
    // section in capitals.
    const QByteArray before =
        "\xEF\xBB\xBF; Written by hand\r\n"
        "stray=line before any section\r\n"
        "\r\n"
        "[Info]   ; trailing words\r\n"
        "Language =\t\"English\"  \r\n"
        "[x\r\n"
        "\t\r\n"
        "[playlist]\n"
        "NumberOfEntries=2\r\n"
        "SWFTitle0 = 'One'\r\n"
        "junk without equals\r\n"
        "\r\n"
        "[PLAYLIST]\r\n"
        "SWFTitle0=shadowed\r\n";
    IniDocument document = IniDocument::fromBytes(before);
    // Without any write, bytes() must give the input back byte for byte.
    EXPECT_EQ(document.bytes(), before);
    // Only the value after the equals sign changes; "SWFTitle0 =" keeps its blank.
    document.writeString("playlist", "SWFTitle0", "Eins");
    // SWFFile0 is missing, so it goes after "junk without equals", the last non-blank line of the
    // first playlist section, and ends in CRLF like that line. The [PLAYLIST] section further down
    // is not touched.
    document.writeString("playlist", "SWFFile0", "/m/one.swf");
    QByteArray expected = before;
    // expected is the input with just the two edited lines replaced, so every other byte must
    // match.
    expected.replace("SWFTitle0 = 'One'\r\n", "SWFTitle0 =Eins\r\n");
    expected.replace("junk without equals\r\n", "junk without equals\r\nSWFFile0=/m/one.swf\r\n");
    EXPECT_EQ(document.bytes().toStdString(), expected.toStdString());
}

TEST(IniFileWrite, EnsureSectionAppendsAnEmptySectionOnlyWhenMissing)
{
    IniDocument document = IniDocument::fromBytes("[a]\r\nx=1");
    // The file's last line "x=1" has no line break, so one is added before the new header.
    document.ensureSection("Software\\Brindlex");
    // Differs only in letter case from the section just made, so nothing is appended.
    document.ensureSection("software\\brindlex");
    // "A" matches the existing "[a]", so nothing is appended.
    document.ensureSection("A");
    EXPECT_EQ(document.bytes().toStdString(), "[a]\r\nx=1\r\n[Software\\Brindlex]\r\n");
    EXPECT_TRUE(document.hasSection("SOFTWARE\\BRINDLEX"));
    // A section made by ensureSection holds no keys.
    EXPECT_TRUE(document.keyNames("Software\\Brindlex").isEmpty());
}

// Saving a playlist writes each row's title and path, then the count, key by
// key: the count line stays where it was first written.
TEST(IniFileWrite, PlaylistSaveSequenceGivesTheKeysInWriteOrder)
{
    // A default-constructed document is empty; the first write creates the section with CRLF line
    // breaks.
    IniDocument document;
    const char* rows[][2] = {{"One", "/m/1.swf"}, {"", "/m/2.swf"}, {"Three", "/m/3.swf"}};
    // NumberOfEntries is written on every pass. From the second pass on it already exists, so only
    // its value changes and its line stays after SWFFile0 instead of moving to the end.
    for (int i = 0; i < 3; ++i) {
        document.writeString("playlist", "SWFTitle" + QByteArray::number(i), rows[i][0]);
        document.writeString("playlist", "SWFFile" + QByteArray::number(i), rows[i][1]);
        document.writeString("playlist", "NumberOfEntries", QByteArray::number(i + 1));
    }
    EXPECT_EQ(document.bytes().toStdString(),
              "[playlist]\r\n"
              "SWFTitle0=One\r\n"
              "SWFFile0=/m/1.swf\r\n"
              "NumberOfEntries=3\r\n"
              "SWFTitle1=\r\n"
              "SWFFile1=/m/2.swf\r\n"
              "SWFTitle2=Three\r\n"
              "SWFFile2=/m/3.swf\r\n");
    // Row 1 has an empty title, written as "SWFTitle1=".
    EXPECT_EQ(document.value("playlist", "SWFTitle1"), QByteArray(""));
    // Section and key lookups ignore letter case.
    EXPECT_EQ(document.value("PLAYLIST", "numberofentries"), QByteArray("3"));
}

// A line break in a name or value is written as passed, as the system does; the
// document then answers as a fresh read of the file would.
TEST(IniFileWrite, AWriteThatChangesTheFileShapeReadsAsTheFileWould)
{
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // In the first case the value brings its own CRLF and "[t]" line, so the written text holds a
    // t section with key j.
    const Case cases[] = {
        {"value with a header in it", "s", "k", "a\r\n[t]\r\nj=1", "[s]\r\nk=a\r\n[t]\r\nj=1\r\n"},
        {"key that reads as a header", "s", "[t]", "x", "[s]\r\n[t]=x\r\n"},
        {"key with an equals sign", "s", "a=b", "x", "[s]\r\na=b=x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument document = IniDocument::fromBytes("[s]\r\n");
        document.writeString(c.section, c.key, c.value);
        EXPECT_EQ(document.bytes().toStdString(), c.after);
        // The reference is a fresh parse of the written bytes; the edited document must agree with
        // it.
        const IniDocument fresh = IniDocument::fromBytes(document.bytes());
        // Compares both sections against every key name that any of the cases might produce.
        for (const char* section : {"s", "t"}) {
            EXPECT_EQ(document.keyNames(section), fresh.keyNames(section));
            for (const char* key : {"k", "j", "[t]", "a", "a=b"})
                EXPECT_EQ(document.value(section, key), fresh.value(section, key)) << section << "/" << key;
        }
        // Later writes land where a fresh read would put them.
        document.writeString("t", "later", "1");
        // The t section may come from the first case's value or be created by this write.
        EXPECT_EQ(document.value("t", "later"), QByteArray("1"));
    }
}

// Blanks around a name or value are written as passed; reading drops them, as
// it does for any line: the value then reads back without them.
TEST(IniFileWrite, BlanksAroundAWrittenNameOrValueAreDroppedOnReading)
{
    // The list includes form feed, vertical tab and byte 0x1A; each run checks that reading treats
    // that byte as a blank.
    for (const char blank : {' ', '\t', '\v', '\f', '\x1A'}) {
        SCOPED_TRACE(int(blank));
        const QByteArray b(1, blank);
        IniDocument document = IniDocument::fromBytes("[s]\r\n");
        // Name and value both get blanks at each end, plus a doubled blank before the value and
        // one inside it.
        document.writeString("s", b + "k" + b, b + b + "v" + b + "w" + b);
        EXPECT_EQ(document.bytes().toStdString(), ("[s]\r\n" + b + "k" + b + "=" + b + b + "v" + b + "w" + b + "\r\n").toStdString());
        // Reading drops the blanks at the ends but keeps the one between v and w.
        EXPECT_EQ(document.value("s", "k"), "v" + b + "w");
        EXPECT_EQ(IniDocument::fromBytes(document.bytes()).value("s", "k"), "v" + b + "w");
        // Replacing the value with "x" and a trailing blank reads back as "x" alone.
        document.writeString("s", "k", "x" + b);
        EXPECT_EQ(document.value("s", "k"), QByteArray("x"));
    }
}

// The writes of an input that once broke the fuzz target's read-back rule: a
// value that ends in vertical tabs, names of bytes beyond ASCII, a key of
// vertical tabs around one such byte, and a section named like that value.
TEST(IniFileWrite, HighBytesAndVerticalTabsReadBackAsAFreshReadGivesThem)
{
    // high is 24 bytes of 0x88, used both as a section name and as a key name.
    const QByteArray high(24, '\x88');
    const QByteArray value = QByteArray(47, '\x88') + QByteArray(17, '\v');
    const QByteArray tabs(24, '\v');
    // tabKey is 5 vertical tabs, 0xCE, 12 vertical tabs and 6 zero bytes.
    const QByteArray tabKey = QByteArray(5, '\v') + '\xCE' + QByteArray(12, '\v') + QByteArray(6, '\0');
    IniDocument document;
    // The value's 17 trailing vertical tabs are written but dropped on reading, leaving 47 bytes
    // of 0x88.
    document.writeString(high, high, value);
    EXPECT_EQ(document.value(high, high), QByteArray(47, '\x88'));
    // The section name contains trailing vertical tabs; it is written as given, inside brackets.
    document.ensureSection(value);
    // Writing stops at the first zero byte, so the key keeps its first 5 + 1 + 12 = 18 bytes. The
    // value starts with a zero byte and is written as empty.
    document.writeString(tabs, tabKey, QByteArray(22, '\0') + "o]\r P");
    EXPECT_EQ(document.bytes().toStdString(),
              ("[" + high + "]\r\n" + high + "=" + value + "\r\n"
               "[" + value + "]\r\n"
               "[" + tabs + "]\r\n" + tabKey.first(18) + "=\r\n").toStdString());
    const IniDocument fresh = IniDocument::fromBytes(document.bytes());
    EXPECT_EQ(fresh.value(high, high), QByteArray(47, '\x88'));
    // Once blanks are dropped, a header of only vertical tabs gives an empty section name and the
    // key reduces to the single byte 0xCE.
    EXPECT_EQ(fresh.value("", "\xCE"), QByteArray(""));
    EXPECT_EQ(document.value("", "\xCE"), QByteArray(""));
    EXPECT_EQ(document.keyNames(value), fresh.keyNames(value));
    // The header written by ensureSection reads as the 47 bytes of 0x88, without its tabs.
    EXPECT_TRUE(fresh.hasSection(QByteArray(47, '\x88')));
}
