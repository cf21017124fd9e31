#include "playlist/PlaylistFile.h"

#include "lang/LanguageText.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/IniFile.h"
#include "platform/ProfileBlank.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>
#include <vector>

namespace brindlex {

namespace {

constexpr QByteArrayView kSection("playlist");
constexpr QByteArrayView kCountKey("NumberOfEntries");
constexpr char kGb18030[] = "GB18030";

QByteArray titleKey(int index)
{
    return "SWFTitle" + QByteArray::number(index);
}

QByteArray fileKey(int index)
{
    return "SWFFile" + QByteArray::number(index);
}

bool isValidUtf8(QByteArrayView bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool isValidGb18030(QByteArrayView bytes)
{
    QStringDecoder decoder(kGb18030, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The value of a line "SWFFile<digits>=<value>" (any letter case, blanks
// before), or nullopt for any other line.
std::optional<QByteArrayView> pathValue(QByteArrayView line)
{
    constexpr QByteArrayView prefix("swffile");
    while (!line.isEmpty() && isProfileBlank(line.front()))
        line = line.sliced(1);
    if (line.size() <= prefix.size() || line.first(prefix.size()).toByteArray().toLower() != prefix
        || line[prefix.size()] < '0' || line[prefix.size()] > '9')
        return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return line.sliced(equals + 1);
}

// Whether the file's text is UTF-8 (see the header).
bool isUtf8File(QByteArrayView bytes)
{
    if (isValidUtf8(bytes))
        return true;
    bool beyondAscii = false;     // some UTF-8 value beyond ASCII
    bool notGb18030 = false;      // some path of raw bytes that GB18030 does not read
    const auto hasHighBytes = [](QByteArrayView b) {
        return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line = bytes.sliced(at, end - at);
        at = end + 1;
        if (!hasHighBytes(line))
            continue;
        if (isValidUtf8(line)) {
            beyondAscii = true;
            continue;
        }
        const std::optional<QByteArrayView> path = pathValue(line);
        if (!path || !isValidUtf8(line.first(line.size() - path->size())))
            return false;
        notGb18030 = notGb18030 || !isValidGb18030(*path);
    }
    return beyondAscii || notGb18030;
}

// The indexes below `count` that a SWFFile key of the section stands for, in
// order. The names come from the document's own lookup, so this is exactly
// the set of indexes for which asking key by key from 0 to count - 1 finds a
// line, without walking two billion indexes for a damaged count.
std::vector<int> fileKeyIndexes(const IniDocument& document, int count)
{
    constexpr QByteArrayView prefix("swffile");
    std::vector<int> indexes;
    for (const QByteArray& name : document.lookupKeys(kSection)) {
        if (!name.startsWith(prefix))
            continue;
        // fileKey() spells an index in plain decimal: no sign, no leading zero.
        const QByteArrayView digits = QByteArrayView(name).sliced(prefix.size());
        if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0')
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const qint64 index = digits.toLongLong();
        if (index < count)
            indexes.push_back(int(index));
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

int playlistEntryCount(QByteArrayView text)
{
    QByteArray number = text.toByteArray();
    if (number.size() > 2 && (number.startsWith("0x") || number.startsWith("0X")))
        number.replace(0, 2, "$");
    return parseProfileNumber(QString::fromLatin1(number), 0);
}

namespace {

MovieRows entriesOf(const IniDocument& document)
{
    const QByteArray bytes = document.bytes();
    // Stateless: a value cut in the middle of a character must not spill into the next one.
    const bool utf8 = isUtf8File(bytes);
    QStringDecoder decode = utf8 ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                                               : QStringDecoder(kGb18030, QStringDecoder::Flag::Stateless);
    // A value may end inside a character (cut at 2047 bytes, or damaged). A
    // zero byte after it makes the decoder show that character as U+FFFD
    // instead of dropping it: a path of one broken byte stays a path.
    const auto text = [&decode](const QByteArray& value) -> QString {
        QString decoded = decode.decode(value + '\0');
        if (decoded.endsWith(QChar(0)))
            decoded.chop(1);
        return decoded;
    };

    MovieRows rows;
    const int count = playlistEntryCount(document.readString(kSection, kCountKey, QByteArray()));
    for (int index : fileKeyIndexes(document, count)) {
        const QByteArray file = document.readString(kSection, fileKey(index), QByteArray());
        if (file.isEmpty())
            continue;
        const QByteArray title = document.readString(kSection, titleKey(index), QByteArray());
        rows.push_back({text(title), utf8 ? decodeFileName(file) : text(file)});
    }
    return rows;
}

} // namespace

MovieRows PlaylistFromBytes(const QByteArray& bytes)
{
    return entriesOf(IniDocument::fromBytes(bytes));
}

MovieRows LoadPlaylistFile(const QString& path)
{
    return entriesOf(IniDocument::load(path));
}

void SavePlaylistFile(const QString& path, const MovieRows& rows)
{
    if (rows.empty())
        return;
    std::optional<IniDocument> document = IniDocument::loadForUpdate(path);
    if (!document)
        throw AppError::unableToWrite(path);
    const QByteArray old = document->bytes();
    QStringEncoder encode = isUtf8File(old) ? QStringEncoder(QStringEncoder::Utf8) : QStringEncoder(kGb18030);
    // A name's own bytes when they are not UTF-8: no other spelling opens it.
    const auto pathBytes = [&encode](const QString& path) {
        return holdsUndecodedBytes(path) ? encodeFileName(path) : QByteArray(encode.encode(path));
    };
    const QByteArray count = QByteArray::number(qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        document->writeString(kSection, titleKey(int(i)), QByteArray(encode.encode(rows[i].title)));
        document->writeString(kSection, fileKey(int(i)), pathBytes(rows[i].path));
        document->writeString(kSection, kCountKey, count);
    }
    if (!document->save(path))
        throw AppError::unableToWrite(path);
}

} // namespace brindlex
