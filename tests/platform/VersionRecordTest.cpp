/*
 * Tests how version strings are read from a version record. It covers the running program's own
 * record, the fallback when there is no record or no usable table, and how a string table's name
 * is built from a translation's language and code page.
 */
#include "platform/VersionRecord.h"

#include <gtest/gtest.h>

using namespace brindlex;

TEST(VersionRecord, ProgramRecordGivesBuildVersionAndName)
{
    const VersionRecord record = VersionRecord::ofThisProgram();
    const VersionStrings strings = ReadVersionStrings(&record);
    EXPECT_EQ(strings.fileVersion, "1.2.2002.711");
    EXPECT_EQ(strings.internalName, "Brindlex");
}

TEST(VersionRecord, TableNameIsLanguageThenCodePageInLowerCaseHex)
{
    // 936 is 0x3a8 and 1252 is 0x4e4, so each half is padded to four lower-case hex digits:
    // language 0x0804 with code page 936 gives "0804" followed by "03a8".
    EXPECT_EQ(stringTableName({0x0804, 936}), "080403a8");
    EXPECT_EQ(stringTableName({0x0409, 1252}), "040904e4");
}

TEST(VersionRecord, NoRecordFallsBack)
{
    const VersionStrings strings = ReadVersionStrings(nullptr);
    EXPECT_EQ(strings.fileVersion, "1.0.0.0");
    EXPECT_TRUE(strings.internalName.isEmpty());
}

TEST(VersionRecord, OnlyTheFirstTranslationsTableIsRead)
{
    VersionRecord record;
    record.translations = {{0x0409, 1252}, {0x0804, 936}};
    record.stringTables.insert("080403a8", {{"FileVersion", "9.9"}, {"InternalName", "Other"}});
    // Only the first translation's table counts, and here it does not exist yet, so both strings
    // keep their fallbacks even though the second table is full.
    const VersionStrings strings = ReadVersionStrings(&record);
    EXPECT_EQ(strings.fileVersion, "1.0.0.0");
    EXPECT_TRUE(strings.internalName.isEmpty());

    record.stringTables.insert("040904e4", {{"InternalName", "First"}});
    const VersionStrings first = ReadVersionStrings(&record);
    EXPECT_EQ(first.fileVersion, "1.0.0.0") << "a table without FileVersion keeps the fallback";
    EXPECT_EQ(first.internalName, "First");
}
