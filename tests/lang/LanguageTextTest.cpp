/*
 * Tests for the language-file reader: parseProfileNumber's number parsing, LanguageText's choice
 * between UTF-8 and the code page named by the [Font] CharSet entry, the byte cut on long values,
 * lookups of sections and names, and load on paths that are not readable files. Each test builds
 * its file bytes in memory with fromBytes or writes them to a TempDir, then checks readString,
 * sectionLines and encodingName.
 */
#include "lang/LanguageText.h"

#include "support/TempDir.h"

#include <QDir>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <limits>

namespace brindlex {
namespace {

TEST(ProfileNumber, DecimalOrPrefixedHexadecimalElseTheDefault)
{
    // Every malformed or out-of-range case must come back as this value, so it is chosen to match
    // none of the valid results.
    constexpr int kDefault = 77;
    // Values wrap as 32-bit: "$FFFFFFFF" gives -1, while "2147483648" (max + 1) and "$100000000"
    // (33 bits) overflow and give the default. A sign, "$" or "0x" with no digits after it also
    // gives the default.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+7", 7},
        {"0", 0},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"$FFFFFFFF", -1},
        {"2147483648", kDefault},
        {"$100000000", kDefault},
        {"", kDefault},
        {"-", kDefault},
        {"$", kDefault},
        {"0x", kDefault},
        {"x1F", kDefault},
        {"true", kDefault},
        {"1.5", kDefault},
        {"12a", kDefault},
        {"1 2", kDefault},
        {"0xG", kDefault},
        {"１２", kDefault}, // full-width digits are not digits here
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Each input is converted from UTF-8, so the full-width case reaches the parser as
        // non-ASCII characters.
        EXPECT_EQ(parseProfileNumber(QString::fromUtf8(text), kDefault), expected);
    }
}

// Each font character set decodes the file in its own code page.
TEST(LanguageText, LegacyFilesAreDecodedInTheCodePageOfTheirCharSet)
{
    // One legacy file per case: the CharSet line for [Font], the raw value bytes, and the expected
    // UTF-8 text.
    struct Case {
        const char* charSetLine;
        QByteArray bytes;
        const char* text;
    };
    // "$86" is 134 in hex, so it is parsed with the same rules as parseProfileNumber. An unknown
    // set (99), set 0, set 1 and a missing line all give the same decoding.
    const Case cases[] = {
        {"CharSet=134", "\xC4\xE3\xBA\xC3", "你好"},
        {"CharSet=136", "\xA7\x41", "你"},
        {"CharSet=128", "\x82\xA0\x87\x40", "あ①"},
        {"CharSet=129", "\xB0\xA1\x81\x41", "가갂"},
        {"CharSet=161", "\xE1", "α"},
        {"CharSet=162", "\xFD", "ı"},
        {"CharSet=163", "\xC3", "Ă"},
        {"CharSet=177", "\xE0", "א"},
        {"CharSet=178", "\xC7", "ا"},
        {"CharSet=186", "\xE0", "ą"},
        {"CharSet=204", "\xC0", "А"},
        {"CharSet=222", "\xA1", "ก"},
        {"CharSet=238", "\xA5", "Ą"},
        {"CharSet=0", "Caf\xE9 \x80", "Café €"},
        {"CharSet=1", "\xE9", "é"},
        {"CharSet=$86", "\xC4\xE3", "你"},
        {"CharSet=390", "\xC4\xE3", "你"}, // low 8 bits: 134
        {"CharSet=99", "\xE9", "é"},
        {"", "\xE9", "é"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charSetLine);
        const LanguageText text = LanguageText::fromBytes(QByteArray("[Font]\n") + c.charSetLine + "\n[Messages]\nKey=" + c.bytes + "\n");
        // The value bytes are not valid UTF-8 here, so the reader must pick the legacy code page.
        EXPECT_NE(text.encodingName(), "UTF-8");
        EXPECT_EQ(text.readString(u"Messages", u"Key", QString()), QString::fromUtf8(c.text));
    }
}

TEST(LanguageText, ValidUtf8WinsOverTheCharSet)
{
    // The CharSet line is ignored once the whole file decodes as UTF-8.
    const LanguageText text = LanguageText::fromBytes("[Font]\nCharSet=134\n[Messages]\nKey=你好\n");
    EXPECT_EQ(text.encodingName(), "UTF-8");
    EXPECT_EQ(text.readString(u"Messages", u"Key", QString()), QStringLiteral("你好"));
}

TEST(LanguageText, AByteOrderMarkIsSkipped)
{
    // The three mark bytes must not become part of the first section name, or the lookup of [Info]
    // would fail.
    const LanguageText text = LanguageText::fromBytes("\xEF\xBB\xBF[Info]\nLanguage=Français\n");
    EXPECT_EQ(text.readString(u"Info", u"Language", QStringLiteral("Unknown")), QStringLiteral("Français"));

    // A broken byte after the mark costs that character only.
    const LanguageText broken = LanguageText::fromBytes("\xEF\xBB\xBF[Info]\nLanguage=Fran\xE7" "ais\n");
    // After a byte order mark the file stays UTF-8 even with an invalid byte, which then becomes
    // one U+FFFD.
    EXPECT_EQ(broken.encodingName(), "UTF-8");
    EXPECT_EQ(broken.readString(u"Info", u"Language", QString()), QStringLiteral("Fran\uFFFDais"));
}

TEST(LanguageText, NamesAreLookedUpInTheFilesOwnEncoding)
{
    QStringEncoder gbk("GBK");
    // The section and the name are GBK bytes too, so lookups only work if they are decoded in the
    // same code page as the values.
    const QByteArray bytes = "[Font]\nCharSet=134\n[" + QByteArray(gbk(QStringLiteral("窗口"))) + "]\n"
        + QByteArray(gbk(QStringLiteral("标题"))) + "=" + QByteArray(gbk(QStringLiteral("值"))) + "\n";
    const LanguageText text = LanguageText::fromBytes(bytes);
    EXPECT_EQ(text.readString(u"窗口", u"标题", QString()), QStringLiteral("值"));
    const QList<LanguageText::Line> lines = text.sectionLines(u"窗口");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].name, QStringLiteral("标题"));
    EXPECT_EQ(lines[0].value, QStringLiteral("值"));
}

// The reader cuts values at 2047 bytes; a character split by the cut is
// dropped whole rather than shown broken.
TEST(LanguageText, AValueCutInsideACharacterLosesThatCharacter)
{
    struct Case {
        const char* label;
        QByteArray header;
        QByteArray character;
        QString decoded;
    };
    QStringEncoder gbk("GBK");
    const Case cases[] = {
        {"UTF-8", "", QStringLiteral("é").toUtf8(), QStringLiteral("é")},
        {"UTF-8, three bytes", "", QStringLiteral("你").toUtf8(), QStringLiteral("你")},
        {"GBK", "[Font]\nCharSet=134\n", QByteArray(gbk(QStringLiteral("你"))), QStringLiteral("你")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The lead runs from one byte before the character would fit up to 2047. For "é" (2 bytes)
        // that is 2044..2047: 2044 and 2045 fit, 2046 splits the character, and at 2047 it starts
        // after the cut.
        for (qsizetype lead = 2047 - c.character.size() - 1; lead <= 2047; ++lead) {
            SCOPED_TRACE(lead);
            const LanguageText text = LanguageText::fromBytes(c.header + "[Messages]\nKey=" + QByteArray(lead, 'a') + c.character + "\n");
            const QString value = text.readString(u"Messages", u"Key", QString());
            const bool fits = lead + c.character.size() <= 2047;
            // Only the whole-character part is kept, never a U+FFFD for the split bytes.
            EXPECT_EQ(value, QString(lead, u'a') + (fits ? c.decoded : QString()));
        }
    }
}

TEST(LanguageText, SectionLinesCarryTheFirstValueOfEachName)
{
    // The section is looked up as "w" against "[W]", so section names are matched without regard
    // to case.
    const LanguageText text = LanguageText::fromBytes("[W]\nA=1\nb=2\na=3\nEmpty=\n");
    const QList<LanguageText::Line> lines = text.sectionLines(u"w");
    ASSERT_EQ(lines.size(), 4);
    // Each line keeps its own spelling of the name, but "a" reads the value of the first
    // case-insensitive match "A", so it gets "1", not "3". An empty value still counts as a line.
    const std::pair<const char*, const char*> expected[] = {{"A", "1"}, {"b", "2"}, {"a", "1"}, {"Empty", ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].name, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(lines[i].value, QString::fromLatin1(expected[i].second));
    }
}

TEST(LanguageText, WhatIsNotAReadableFileReadsAsNoFile)
{
    test::TempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder.lng"));
    // An empty path, a missing file, a folder named like a language file and a plain folder must
    // all behave like an empty file.
    for (const QString& path : {QString(), dir.file(QStringLiteral("missing.lng")), dir.file(QStringLiteral("folder.lng")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const LanguageText text = LanguageText::load(path);
        EXPECT_EQ(text.readString(u"Info", u"Language", QStringLiteral("Unknown")), QStringLiteral("Unknown"));
        EXPECT_TRUE(text.sectionLines(u"frmBrindlex").isEmpty());
    }
    // A real file at the end shows that the fallbacks above come from the paths, not from load
    // itself.
    const LanguageText real = LanguageText::load(dir.write(QStringLiteral("real.lng"), "[Info]\nLanguage=English\n"));
    EXPECT_EQ(real.readString(u"Info", u"Language", QStringLiteral("Unknown")), QStringLiteral("English"));
}

} // namespace
} // namespace brindlex
