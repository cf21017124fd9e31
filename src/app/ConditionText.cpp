#include "app/ConditionText.h"

#include "lang/MessageFormat.h"

#include <QLocale>

namespace brindlex {

namespace {

// With no language file the lookup gives the key back: the window's built-in
// (Chinese) wording is used then, as for its captions.
QString message(const MessageLookup& messages, const QString& key, QStringView builtIn)
{
    const QString text = messages(key);
    return text == key ? builtIn.toString() : text;
}

QString withBytes(const MessageLookup& messages, const QString& key, QStringView builtIn,
                  const SwfTagFacts& facts)
{
    const QLocale locale;
    const QString present = locale.toString(facts.bytesPresent);
    const QString declared = locale.toString(qint64(facts.declaredLength));
    return formatMessage(patternOr(messages(key), builtIn), {present, declared});
}

} // namespace

QString conditionStateText(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.state) {
    case MovieState::Complete: return message(messages, QStringLiteral("MovieComplete"), u"完整");
    case MovieState::CutShort:
        return withBytes(messages, QStringLiteral("MovieCutShort"), u"不完整：只有 %s / %s 字节", facts);
    case MovieState::Damaged: return message(messages, QStringLiteral("MovieDamaged"), u"已损坏");
    }
    return {};
}

QString conditionCheckingText(const MessageLookup& messages)
{
    return message(messages, QStringLiteral("MovieChecking"), u"正在检查……");
}

QString conditionScriptText(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.script) {
    case ScriptKind::ActionScript3: return message(messages, QStringLiteral("ScriptAS3"), u"AS3");
    case ScriptKind::ActionScript12: return message(messages, QStringLiteral("ScriptAS12"), u"AS1/2");
    case ScriptKind::None: return message(messages, QStringLiteral("ScriptNone"), u"无");
    }
    return {};
}

MovieRowModel::Mark conditionRowMark(const SwfTagFacts& facts, const MessageLookup& messages)
{
    switch (facts.state) {
    case MovieState::Complete: return {};
    case MovieState::CutShort:
        return {message(messages, QStringLiteral("RowCutShort"), u"[不完整]"),
                withBytes(messages, QStringLiteral("RowCutShortHint"), u"动画不完整：只有 %s / %s 字节，后面的部分缺失",
                          facts)};
    case MovieState::Damaged:
        return {message(messages, QStringLiteral("RowDamaged"), u"[已损坏]"),
                message(messages, QStringLiteral("RowDamagedHint"), u"动画已损坏：数据对不上，可能无法播放")};
    }
    return {};
}

} // namespace brindlex
