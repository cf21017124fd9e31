#include "lang/FileNamePattern.h"

#include <QChar>
#include <algorithm>
#include <vector>

namespace brindlex {

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool matchesFileNamePattern(QStringView name, QStringView pattern)
{
    // reachable[i]: the pattern's first i characters can match the part of the
    // name read so far. One pass over the name keeps "*" from backtracking.
    const qsizetype patternSize = pattern.size();
    std::vector<char> reachable(patternSize + 1, 0);
    std::vector<char> next(patternSize + 1, 0);

    // Steps that consume nothing at this position of the name: "*" always,
    // "?" only where the name is at a "." or has ended.
    const auto closeOver = [&](std::vector<char>& states, qsizetype position) {
        const bool atDotOrEnd = position == name.size() || name[position] == u'.';
        for (qsizetype i = 0; i < patternSize; ++i) {
            if (!states[i])
                continue;
            if (pattern[i] == u'*' || (pattern[i] == u'?' && atDotOrEnd))
                states[i + 1] = 1;
        }
    };

    reachable[0] = 1;
    closeOver(reachable, 0);
    for (qsizetype position = 0; position < name.size(); ++position) {
        const QChar c = name[position];
        std::fill(next.begin(), next.end(), 0);
        for (qsizetype i = 0; i < patternSize; ++i) {
            if (!reachable[i])
                continue;
            const QChar p = pattern[i];
            if (p == u'*')
                next[i] = 1;
            else if (p == u'?') {
                if (c != u'.')
                    next[i + 1] = 1;
            } else if (sameLetter(p, c))
                next[i + 1] = 1;
        }
        closeOver(next, position + 1);
        reachable.swap(next);
    }
    return reachable[patternSize] != 0;
}

bool fileNameLess(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t upperA = a[i].toUpper().unicode();
        const char16_t upperB = b[i].toUpper().unicode();
        if (upperA != upperB)
            return upperA < upperB;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace brindlex
