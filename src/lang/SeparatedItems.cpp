/*
 * Splits a one-line value into trimmed items and trims blanks from the ends of views, without
 * copying until an item is stored.
 */
#include "lang/SeparatedItems.h"

namespace brindlex {

namespace {

bool isBlank(QChar c)
{
    // Every code point up to U+0020 counts as blank, covering the space and all the control
    // characters below it.
    return c.unicode() <= u' ';
}

} // namespace

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QStringList splitSeparatedItems(QStringView value, QStringView separator)
{
    QStringList items;
    if (!separator.isEmpty()) {
        qsizetype at;
        // Each pass consumes one separator. For example, " a ; ;b" with ";" yields "a", "", then
        // the tail "b".
        while ((at = value.indexOf(separator)) >= 0) {
            items.append(trimBlanks(value.first(at)).toString());
            value = value.sliced(at + separator.size());
        }
    }
    const QStringView rest = trimBlanks(value);
    // A blank tail, including a wholly blank value, adds no item.
    if (!rest.isEmpty())
        items.append(rest.toString());
    return items;
}

} // namespace brindlex
