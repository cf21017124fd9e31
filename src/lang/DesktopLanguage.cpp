/*
 * Reads the first non-empty of LC_ALL, LC_MESSAGES and LANG, or "C" when none is set; only a
 * locale starting with "zh" selects the Chinese file, and any other selects the English one.
 */
#include "lang/DesktopLanguage.h"

#include <QByteArray>

namespace brindlex {

QString messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return QString::fromLatin1(value);
    }
    return QStringLiteral("C");
}

QString shippedLanguageFile(const QString& locale)
{
    return locale.startsWith(QLatin1String("zh")) ? QStringLiteral("Brindlex-chs.lng")
                                                  : QStringLiteral("Brindlex-eng.lng");
}

} // namespace brindlex
