/*
 * Checks how errorBoxText punctuates a message and the English texts that the AppError factory
 * functions build around a path.
 */
#include "platform/AppError.h"

#include <gtest/gtest.h>

using namespace brindlex;

TEST(ErrorText, PeriodIsAppendedOnlyAfterCharactersAboveThePeriod)
{
    struct Case {
        const char16_t* message;
        const char16_t* shown;
    };
    // The rows follow the test's name: a period is added only when the last character's code is
    // above that of '.' (0x2E). For example, '/' is 0x2F and gets one, while '-' is 0x2D, ',' is
    // 0x2C and '!' is 0x21, so they get none. An empty message stays empty.
    const Case cases[] = {
        {u"", u""},
        {u"Not a movie", u"Not a movie."},
        {u"Done.", u"Done."},
        {u"Stop!", u"Stop!"},
        {u"a,", u"a,"},
        {u"a-", u"a-"},
        {u"ends in 7", u"ends in 7."},
        {u"colon:", u"colon:."},
        {u"不是动画", u"不是动画."},
        {u"slash/", u"slash/."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.message).toStdString());
        EXPECT_EQ(errorBoxText(QString::fromUtf16(c.message)), QString::fromUtf16(c.shown));
    }
}

TEST(ErrorText, PlatformTextsNameThePath)
{
    EXPECT_EQ(AppError::cannotOpenFile("/a/b.swf").message(), "Cannot open file /a/b.swf");
    // The "%1" inside the path comes out as written in the message.
    EXPECT_EQ(AppError::cannotCreateFile("/x%1y").message(), "Cannot create file /x%1y");
    EXPECT_EQ(AppError::unableToWrite("/p.kvl").message(), "Unable to write to /p.kvl");
    EXPECT_STREQ(AppError::streamReadError().what(), "Stream read error");
}
