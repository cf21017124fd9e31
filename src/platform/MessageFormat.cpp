/*
 * Fills the "%s" places of a message pattern. Both formatMessage overloads feed one scanning loop
 * a callable that yields the next argument each time it is called. The two fallbacks pick the
 * built-in wording when the lookup gives nothing usable.
 */
#include "platform/MessageFormat.h"

namespace brindlex {

namespace {

template <typename NextArgument>
QString substitute(QStringView pattern, qsizetype reserve, NextArgument next)
{
    QString result;
    // Room is reserved for the pattern plus one copy of each argument; a pattern with more places
    // grows the string as needed.
    result.reserve(pattern.size() + reserve);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A "%" that is the pattern's last character has no follower, so it is copied as it
        // stands.
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar after = pattern[i + 1];
            if (after == u's' || after == u'S') {
                // next() is called once per place, so the several-argument form moves one argument
                // along for each "%s".
                result += next();
                ++i;
                continue;
            }
            if (after == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace

QString formatMessage(QStringView pattern, QStringView argument)
{
    return substitute(pattern, argument.size(), [argument] { return argument; });
}

QString formatMessage(QStringView pattern, std::initializer_list<QStringView> arguments)
{
    qsizetype total = 0;
    for (const QStringView argument : arguments)
        total += argument.size();
    const QStringView* next = arguments.begin();
    return substitute(pattern, total, [&] { return next == arguments.end() ? QStringView() : *next++; });
}

QStringView patternOr(QStringView pattern, QStringView builtIn)
{
    return pattern.contains(QLatin1String("%s"), Qt::CaseInsensitive) ? pattern : builtIn;
}

QString messageOr(const MessageLookup& messages, const QString& key, QStringView builtIn)
{
    const QString text = messages(key);
    // The lookup signals a missing translation only by returning the key unchanged, so equality
    // with the key is the whole test.
    return text == key ? builtIn.toString() : text;
}

} // namespace brindlex
