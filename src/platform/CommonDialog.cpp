#include "platform/CommonDialog.h"

#include <QStringList>

namespace brindlex {

CommonDialog::CommonDialog(Kind kind, const QString& name, QObject* owner)
    : QObject(owner), m_kind(kind)
{
    setObjectName(name);
}

QString CommonDialog::qtNameFilters() const
{
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        // Language files write the patterns into the description themselves
        // ("Flash movie(*.swf)"); Qt reads a filter's patterns from its last
        // parentheses, so such a description serves as it stands.
        const QString& description = parts[i];
        if (description.trimmed().endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description.trimmed();
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace brindlex
