/*
 * Converts between file-name bytes and QString through a reversible surrogate escape.
 * decodeFileName turns valid UTF-8 into UTF-16 and every other byte into U+DC00 + byte, and
 * encodeFileName reverses both. nextEscapedByte finds escapes for the detection and display
 * helpers, and the stat helpers encode a name before calling the system.
 */
#include "platform/FileSystemName.h"

#include <sys/stat.h>

namespace brindlex {

namespace {

// Bytes below 0x80 always decode as ASCII, so escapes span U+DC80 to U+DCFF only.
constexpr char16_t kEscapeBase = 0xDC00;   // + the byte (0x80 to 0xFF)
constexpr char16_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence at `p` (2 to 4) with its code point, or
// 0 when the bytes there do not form one (overlong forms, surrogates and
// values above U+10FFFF included).
int validSequence(const unsigned char* p, const unsigned char* end, char32_t& code)
{
    const unsigned char lead = p[0];
    int length;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 upward could only start overlong or out-of-range forms, and
    // 0x80 to 0xBF are continuation bytes, so all of these give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name is invalid, so its lead byte is escaped alone.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // For example, E0 80 80 builds code 0, below 0x800 (overlong), and ED A0 80 builds U+D800 (a
    // surrogate), so both are rejected.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool isEscapedByte(char16_t unit)
{
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

QString decodeFileName(const char* bytes, qsizetype size)
{
    // Every byte gives at most one UTF-16 unit, so the text never outgrows `size`.
    QString name(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(name.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + size;
    while (p < end) {
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        char32_t code;
        // On failure only the lead byte is escaped, and the next byte is examined as a lead of its
        // own: C3 28 gives U+DCC3 and then '('.
        if (const int length = validSequence(p, end, code)) {
            if (code < 0x10000) {
                *out++ = char16_t(code);
            } else {
                *out++ = QChar::highSurrogate(code);
                *out++ = QChar::lowSurrogate(code);
            }
            p += length;
        } else {
            *out++ = char16_t(kEscapeBase + *p++);
        }
    }
    name.truncate(out - reinterpret_cast<char16_t*>(name.data()));
    return name;
}

QString decodeFileName(const QByteArray& bytes)
{
    return decodeFileName(bytes.constData(), bytes.size());
}

QByteArray encodeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        if (unit < 0x80) {
            out += char(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
            ++i;
        } else if (isEscapedByte(unit)) {
            out += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

namespace {

// Index of the first escaped byte at or after `from`, or -1. The low half of
// a surrogate pair is a character of its own, not an escape.
qsizetype nextEscapedByte(const QString& name, qsizetype from)
{
    for (qsizetype i = from; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            ++i;
        else if (isEscapedByte(unit))
            return i;
    }
    return -1;
}

} // namespace

bool holdsUndecodedBytes(const QString& name)
{
    return nextEscapedByte(name, 0) >= 0;
}

QString fileNameForDisplay(const QString& name)
{
    QString shown = name;
    // The search resumes after each replaced index, and U+FFFD is not an escape, so no index is
    // visited twice.
    for (qsizetype i = nextEscapedByte(shown, 0); i >= 0; i = nextEscapedByte(shown, i + 1))
        shown[i] = QChar(kReplacement);
    return shown;
}

FileStatus fileStatus(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &info) != 0)
        return {};
    // ownerMayWrite reads only the owner's write bit of st_mode, not whether this process may
    // write.
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), (info.st_mode & S_IWUSR) != 0};
}

FileStamp fileStamp(const struct stat& info)
{
    constexpr qint64 kNano = 1000000000;
    // Times are folded into nanoseconds: 12 s and 5 ns give 12000000005.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * kNano + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * kNano + info.st_ctim.tv_nsec};
}

std::optional<FileStamp> fileStamp(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &info) != 0)
        return std::nullopt;
    return fileStamp(info);
}

std::optional<FileStamp> fileStamp(const QFile& file)
{
    struct stat info {};
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return std::nullopt;
    return fileStamp(info);
}

} // namespace brindlex
