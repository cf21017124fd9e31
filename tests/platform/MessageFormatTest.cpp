/*
 * Checks formatMessage with a pattern and one argument: each %s or %S becomes the argument, %%
 * becomes one percent sign, and any other percent sequence is kept as it is. The argument is
 * inserted as given, so percent signs inside it are not processed again, and multibyte text passes
 * through unchanged.
 */
#include "platform/MessageFormat.h"

#include <gtest/gtest.h>

namespace brindlex {
namespace {

TEST(MessageFormat, ReplacesPercentSAndUndoublesPercentSigns)
{
    struct Case {
        const char* pattern;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"%s is not a Flash movie", "/a/b.swf", "/a/b.swf is not a Flash movie"},
        {"Cannot read %S.", "x", "Cannot read x."},
        {"No argument here", "/a/b.swf", "No argument here"},
        {"100%% of %s", "x", "100% of x"},
        {"%%s stays", "x", "%s stays"},
        {"%s and %s", "x", "x and x"},
        {"lone % and %d stay, trailing %", "x", "lone % and %d stay, trailing %"},
        {"%s", "50%s %%", "50%s %%"},
        {"", "x", ""},
        {"文件 %s 不是影片", "电影.swf", "文件 电影.swf 不是影片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatMessage(QString::fromUtf8(c.pattern), QString::fromUtf8(c.argument)), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace brindlex
