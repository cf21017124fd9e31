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
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace brindlex
