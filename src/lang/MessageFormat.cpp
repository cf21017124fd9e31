/*
 * Replaces "%s" or "%S" in the pattern with the argument and "%%" with a single "%", copying
 * everything else as it is.
 */
#include "lang/MessageFormat.h"

namespace brindlex {

QString formatMessage(QStringView pattern, QStringView argument)
{
    QString result;
    result.reserve(pattern.size() + argument.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A "%" that is the last character has no following character, so it is kept as a literal.
        // For example, "50%" stays "50%".
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            if (next == u's' || next == u'S') {
                result += argument;
                ++i;
                continue;
            }
            // Skipping the second "%" means "%%s" becomes "%s" in the output, and the argument is
            // not inserted.
            if (next == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace brindlex
