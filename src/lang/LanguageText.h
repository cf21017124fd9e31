#pragma once

// A language file, read with the INI profile rules and decoded to text.
//
// A language file carries no encoding mark. It is read as UTF-8 when all of
// its bytes are valid UTF-8 (a leading byte-order mark is skipped); otherwise
// in the legacy code page that its [Font] CharSet names. The choice is made
// once per read; section and key names are then looked up as bytes in that
// same encoding, so names match exactly as the profile rules say.

#include "platform/IniFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace brindlex {

// The legacy code page that a font character-set number stands for, as a
// codec name QStringDecoder knows (0 and 1, and any number without a code page
// of its own, give "windows-1252").
[[nodiscard]] QByteArray codePageForCharSet(int charSet);

// A number as language files write it: decimal, or hexadecimal after "0x",
// "0X" or "$", either with an optional sign. Anything else, and a value that
// does not fit 32 bits, gives `defaultValue`. Hexadecimal takes up to
// 0xFFFFFFFF, read as a two's complement 32-bit value.
[[nodiscard]] int parseProfileNumber(QStringView text, int defaultValue);

class LanguageText {
public:
    struct Line {
        QString name;
        QString value;
    };

    LanguageText(); // no file: every lookup gives its default

    [[nodiscard]] static LanguageText fromBytes(const QByteArray& bytes);
    // A missing or unreadable file, a folder, or anything that is not a
    // regular file (a pipe would block) reads as no file.
    [[nodiscard]] static LanguageText load(const QString& path);

    // "UTF-8", or the legacy code page the file was decoded with.
    [[nodiscard]] const QByteArray& encodingName() const { return m_encoding; }

    // nullopt when the section or the key is missing.
    [[nodiscard]] std::optional<QString> value(QStringView section, QStringView key) const;
    [[nodiscard]] QString readString(QStringView section, QStringView key, const QString& defaultValue) const;
    [[nodiscard]] int readNumber(QStringView section, QStringView key, int defaultValue) const;
    // The lines of a section in file order, duplicates included, each with the
    // value of the first line of its name (empty when that cannot be found,
    // as for a name cut by the reader's name buffer).
    [[nodiscard]] QList<Line> sectionLines(QStringView section) const;

private:
    [[nodiscard]] QString decode(QByteArrayView bytes) const;
    [[nodiscard]] QByteArray encode(QStringView text) const;

    IniDocument m_document;
    QByteArray m_encoding;
};

} // namespace brindlex
