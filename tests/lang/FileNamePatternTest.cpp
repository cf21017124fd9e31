#include "lang/FileNamePattern.h"

#include <QString>

#include <gtest/gtest.h>

namespace brindlex {
namespace {

TEST(FileNamePattern, QuestionMarksAndLetterCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Brindlex-eng.lng", "Brindlex-???.lng", true},
        {"Brindlex-de.lng", "Brindlex-???.lng", true},
        {"Brindlex-.lng", "Brindlex-???.lng", true},
        {"BRINDLEX-ENG.LNG", "Brindlex-???.lng", true},
        {"Brindlex-中文.lng", "Brindlex-???.lng", true},
        {"Brindlex-abcd.lng", "Brindlex-???.lng", false},
        {"Brindlex-a.b.lng", "Brindlex-???.lng", false},
        {"Brindlex-eng.lngx", "Brindlex-???.lng", false},
        {"Brindlex-eng.ln", "Brindlex-???.lng", false},
        {"Brindlex-eng.lng.bak", "Brindlex-???.lng", false},
        {"Brindlexeng.lng", "Brindlex-???.lng", false},
        {"-eng.lng", "-???.lng", true},
        // A "?" never takes a "." and takes nothing only at a "." or the end.
        {"a.b", "a?b", false},
        {"ab", "a?b", false},
        {"axb", "a?b", true},
        {"ab", "ab??", true},
        {"abcde", "ab??", false},
        {"", "??", true},
        {"", "", true},
        {"a", "", false},
        // "*" takes any run.
        {"Brindlex-eng.lng", "*.lng", true},
        {"a.b.c", "a*c", true},
        {"abc", "a*", true},
        {"abc", "*d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        // Both strings are decoded from UTF-8, so the two CJK characters in one name count as two
        // characters for the "?" marks.
        EXPECT_EQ(matchesFileNamePattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches);
    }
}

} // namespace
} // namespace brindlex
