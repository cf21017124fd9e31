/*
 * Turns a language file's bytes into lookups. fromBytes parses the INI document once, then picks
 * its encoding: UTF-8, unless there is no byte-order mark and the bytes fail to decode, in which
 * case the [Font] CharSet value picks a code page. Every later lookup encodes the section and key
 * into that encoding, asks the document for raw bytes, and decodes the answer the same way.
 * parseProfileNumber serves both the CharSet choice and readNumber.
 */
#include "lang/LanguageText.h"

#include "platform/UserFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <limits>

namespace brindlex {

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
constexpr char kUtf8[] = "UTF-8";

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// ASCII-only bytes are valid UTF-8 and skip the decoder; otherwise any decoding error marks the
// file as legacy.
bool isValidUtf8(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The code page of a legacy file, or a stand-in when this Qt has no codec for it.
QByteArray usableCodePage(int charSet)
{
    // When this Qt build lacks the codec, windows-1252 is tried next and ISO-8859-1 comes last;
    // for example, CharSet 134 gives "GBK" when the build can decode it.
    for (const QByteArray& name : {codePageForCharSet(charSet), QByteArray("windows-1252")}) {
        if (QStringDecoder(name.constData()).isValid())
            return name;
    }
    return QByteArray("ISO-8859-1"); // built into Qt
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QByteArray codePageForCharSet(int charSet)
{
    switch (charSet) {
    case 128: return QByteArrayLiteral("Shift_JIS");
    case 129: return QByteArrayLiteral("windows-949");
    case 134: return QByteArrayLiteral("GBK");
    case 136: return QByteArrayLiteral("Big5");
    case 161: return QByteArrayLiteral("windows-1253");
    case 162: return QByteArrayLiteral("windows-1254");
    case 163: return QByteArrayLiteral("windows-1258");
    case 177: return QByteArrayLiteral("windows-1255");
    case 178: return QByteArrayLiteral("windows-1256");
    case 186: return QByteArrayLiteral("windows-1257");
    case 204: return QByteArrayLiteral("windows-1251");
    case 222: return QByteArrayLiteral("windows-874");
    case 238: return QByteArrayLiteral("windows-1250");
    default: return QByteArrayLiteral("windows-1252");
    }
}

// Example: "-2147483648" meets the negative limit of 2^31, and 0 - 0x80000000 wraps to the most
// negative int; "$FFFFFFFF" gives -1; "-", "0x" and "" give the default.
int parseProfileNumber(QStringView text, int defaultValue)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (text.sliced(i).startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return defaultValue;

    const quint64 limit = base == 16 ? std::numeric_limits<quint32>::max()
        : negative                   ? quint64(std::numeric_limits<qint32>::max()) + 1
                                     : quint64(std::numeric_limits<qint32>::max());
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return defaultValue;
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps magnitude below 2^32 times 16, far from overflowing
        // quint64.
        if (magnitude > limit)
            return defaultValue;
    }
    // Unsigned arithmetic wraps hexadecimal values above 0x7FFFFFFF and the
    // most negative decimal into range without overflow.
    const quint32 bits = negative ? 0u - quint32(magnitude) : quint32(magnitude);
    return static_cast<qint32>(bits);
}

// An empty document read as UTF-8: every lookup misses and returns its default.
LanguageText::LanguageText() : m_encoding(kUtf8) {}

LanguageText LanguageText::fromBytes(const QByteArray& bytes)
{
    LanguageText text;
    // A byte-order mark is an encoding mark after all: such a file is UTF-8,
    // and its invalid bytes show as replacement characters.
    const bool hasBom = bytes.startsWith(kUtf8Bom);
    text.m_document = IniDocument::fromBytes(hasBom ? bytes.sliced(kUtf8Bom.size()) : bytes);
    // The document is parsed before the encoding is known; CharSet's section and key are ASCII, so
    // reading them as Latin-1 works for any code page, and a non-numeric value gives 1. "$186"
    // masks to 134, which gives GBK.
    if (!hasBom && !isValidUtf8(bytes)) {
        const int charSet = parseProfileNumber(QString::fromLatin1(text.m_document.readString("Font", "CharSet", "1")), 1);
        text.m_encoding = usableCodePage(charSet & 0xFF);
    }
    return text;
}

LanguageText LanguageText::load(const QString& path)
{
    QFile file;
    // A file that cannot be opened yields the empty UTF-8 text.
    if (!openForReading(file, path))
        return {};
    return fromBytes(file.readAll());
}

std::optional<QString> LanguageText::value(QStringView section, QStringView key) const
{
    // Names are encoded in the file's own encoding, so a non-ASCII key matches the bytes as they
    // are stored in that file.
    const std::optional<QByteArray> bytes = m_document.value(encode(section), encode(key));
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

QString LanguageText::readString(QStringView section, QStringView key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int LanguageText::readNumber(QStringView section, QStringView key, int defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    // A value that is present but cannot be parsed also gives the default.
    return text ? parseProfileNumber(*text, defaultValue) : defaultValue;
}

QList<LanguageText::Line> LanguageText::sectionLines(QStringView section) const
{
    const QByteArray sectionName = encode(section);
    const QList<QByteArray> names = m_document.keyNames(sectionName);
    QList<Line> lines;
    lines.reserve(names.size());
    for (const QByteArray& name : names) {
        // The reader gives the first line of a name, whichever line asks.
        const std::optional<QByteArray> bytes = m_document.value(sectionName, name);
        // A name whose value cannot be found gets an empty string and is not dropped, so the list
        // keeps every line.
        lines.append({decode(name), bytes ? decode(*bytes) : QString()});
    }
    return lines;
}

QString LanguageText::decode(QByteArrayView bytes) const
{
    // ASCII bytes bypass the codec and are widened as Latin-1.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // Stateful on purpose: a multi-byte character cut by the reader's value
    // limit stays pending in the decoder and is dropped with it, instead of
    // showing as a replacement character.
    QStringDecoder decoder(m_encoding.constData());
    return decoder(bytes);
}

QByteArray LanguageText::encode(QStringView text) const
{
    if (isAscii(text))
        return text.toLatin1();
    // The same encoding that decode reads with, so a name is looked up as the bytes the file would
    // hold for it.
    QStringEncoder encoder(m_encoding.constData());
    return encoder(text);
}

} // namespace brindlex
