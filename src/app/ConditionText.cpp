/*
 * Turns a movie's SwfTagFacts into the words the window shows: a state line, a script line, the
 * checking line, and a list row's mark with its hint. Each text is looked up by key in the
 * language file through `messages`, with the built-in wording given beside each key for when the
 * file has none. Byte counts go in with the current locale's digit grouping.
 */
#include "app/ConditionText.h"

#include "platform/MessageFormat.h"

#include <QLocale>

namespace brindlex {

namespace {

// A copy cut inside its 8 header bytes has no declared length to count
// against: it is worded by how much is there alone.
bool headerCut(const SwfTagFacts& facts)
{
    // For example, 5 bytes present gives the header wording with one count; 8 or more gives the
    // "present / declared" wording.
    return facts.bytesPresent < 8;
}

QString withBytes(const MessageLookup& messages, const QString& key, QStringView builtIn,
                  const SwfTagFacts& facts)
{
    // A default-constructed QLocale is the application's default, so 12345 shows with that
    // locale's group separators.
    const QLocale locale;
    const QString present = locale.toString(facts.bytesPresent);
    const QString declared = locale.toString(qint64(facts.declaredLength));
    // Both counts are always passed. The built-in header wordings hold a single %s and so show
    // only the present count.
    return formatMessage(patternOr(messages(key), builtIn), {present, declared});
}

} // namespace

QString conditionStateText(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.state) {
    case MovieState::Complete: return messageOr(messages, QStringLiteral("MovieComplete"), u"完整");
    case MovieState::CutShort:
        if (headerCut(facts))
            return withBytes(messages, QStringLiteral("MovieCutShortHeader"), u"不完整：文件头中断，只有 %s 字节", facts);
        return withBytes(messages, QStringLiteral("MovieCutShort"), u"不完整：只有 %s / %s 字节", facts);
    case MovieState::Damaged: return messageOr(messages, QStringLiteral("MovieDamaged"), u"已损坏");
    }
    // A state outside the listed cases yields empty text.
    return {};
}

QString conditionCheckingText(const MessageLookup& messages)
{
    return messageOr(messages, QStringLiteral("MovieChecking"), u"正在检查……");
}

QString conditionScriptText(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.script) {
    case ScriptKind::ActionScript3: return messageOr(messages, QStringLiteral("ScriptAS3"), u"AS3");
    case ScriptKind::ActionScript12: return messageOr(messages, QStringLiteral("ScriptAS12"), u"AS1/2");
    case ScriptKind::None: return messageOr(messages, QStringLiteral("ScriptNone"), u"无");
    }
    // A script kind outside the listed cases yields empty text.
    return {};
}

MovieRowModel::Mark conditionRowMark(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.state) {
    // An empty mark: a complete movie's row carries no mark and no hint.
    case MovieState::Complete: return {};
    case MovieState::CutShort:
        // The short mark and the longer hint follow the same header-cut choice as the state text.
        return {messageOr(messages, QStringLiteral("RowCutShort"), u"[不完整]"),
                headerCut(facts)
                    ? withBytes(messages, QStringLiteral("RowCutShortHeaderHint"),
                                u"动画不完整：文件头就已中断，只有 %s 字节", facts)
                    : withBytes(messages, QStringLiteral("RowCutShortHint"), u"动画不完整：只有 %s / %s 字节，后面的部分缺失",
                                facts)};
    case MovieState::Damaged:
        return {messageOr(messages, QStringLiteral("RowDamaged"), u"[已损坏]"),
                messageOr(messages, QStringLiteral("RowDamagedHint"), u"动画已损坏：数据对不上，可能无法播放")};
    }
    // A state outside the listed cases gives the empty mark.
    return {};
}

} // namespace brindlex
