#pragma once

#include <QString>
#include <exception>

namespace brindlex {

// The one error type of the program. It carries a finished, user-facing text;
// handlers never catch it, the window's handler wrapper shows it.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] const char* what() const noexcept override { return m_utf8.constData(); }

    // The platform's fixed English texts (not taken from language files).
    static AppError cannotOpenFile(const QString& path) { return AppError(QStringLiteral("Cannot open file %1").arg(path)); }
    static AppError cannotCreateFile(const QString& path) { return AppError(QStringLiteral("Cannot create file %1").arg(path)); }
    static AppError streamReadError() { return AppError(QStringLiteral("Stream read error")); }
    static AppError streamWriteError() { return AppError(QStringLiteral("Stream write error")); }
    static AppError unableToWrite(const QString& path) { return AppError(QStringLiteral("Unable to write to %1").arg(path)); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of the error box: a "." is appended when the message is not empty
// and its last character's code is greater than that of ".".
[[nodiscard]] inline QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace brindlex
