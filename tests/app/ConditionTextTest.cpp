#include "app/ConditionText.h"

#include <gtest/gtest.h>

using namespace brindlex;

namespace {

SwfTagFacts cutShort(qint64 present, quint32 declared)
{
    SwfTagFacts facts;
    facts.outcome = SwfWalkOutcome::Walked;
    facts.state = MovieState::CutShort;
    facts.bytesPresent = present;
    facts.declaredLength = declared;
    return facts;
}

} // namespace

// A copy cut inside its 8 header bytes has no declared length: its words say
// how much is there, never "5 of 0 bytes".
TEST(ConditionText, ACopyCutInsideItsHeaderIsCountedByWhatIsThere)
{
    // With no language chosen a lookup gives the key back, and the built-in words are used.
    const MessageLookup noLanguage = [](const QString& key) { return key; };
    const struct {
        SwfTagFacts facts;
        QString state;
        QString hint;
    } cases[] = {
        {cutShort(5, 0), QStringLiteral("不完整：文件头中断，只有 5 字节"), QStringLiteral("动画不完整：文件头就已中断，只有 5 字节")},
        {cutShort(7, 0), QStringLiteral("不完整：文件头中断，只有 7 字节"), QStringLiteral("动画不完整：文件头就已中断，只有 7 字节")},
        {cutShort(8, 200), QStringLiteral("不完整：只有 8 / 200 字节"), QStringLiteral("动画不完整：只有 8 / 200 字节，后面的部分缺失")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.bytesPresent);
        EXPECT_EQ(conditionStateText(c.facts, noLanguage), c.state);
        const MovieRowModel::Mark mark = conditionRowMark(c.facts, noLanguage);
        EXPECT_EQ(mark.text, QStringLiteral("[不完整]"));
        EXPECT_EQ(mark.toolTip, c.hint);
    }
}
