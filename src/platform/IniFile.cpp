// The profile format, byte by byte.
//
// A file is a run of lines. A line ends at "\r\n", at "\n" or at a lone "\r";
// the last line may have no ending at all. A UTF-8 byte-order mark (EF BB BF)
// in front of the first line is skipped when reading and kept when writing.
// Nothing is decoded: names and values are bytes.
//
// With the blanks (spaces, tabs, vertical tabs, form feeds and the DOS
// end-of-file mark 0x1A) at both of its ends dropped, a line is
//   - blank: nothing is left;
//   - a section header: it starts with "[" and has a "]" after that. The name
//     is the text between the "[" and the last "]", without the blanks around
//     it; anything after that "]" is ignored;
//   - a key line: anything else. The name is the text before the first "=",
//     the value the text after it, each without the blanks around it. A line
//     without "=" is a key without a value: it reads as missing, yet, being
//     the first line of its name, it hides later lines of the same name. A
//     name that starts with ";" is a comment and is never listed among the
//     names of a section; a name that is empty counts nowhere.
// The system hands names and values out as C strings, so each ends at its
// first zero byte. Lines before the first header belong to no section.
//
// Names match without regard to ASCII letter case. When a section name occurs
// twice only the first of those sections counts, for reading and writing
// alike; within a section the first line of a name counts.
//
// A value enclosed in one matching pair of single or double quotes loses them
// and is then cut to its first 2047 bytes: the system reads values through a
// 2048-byte buffer. Key names of one section are listed through a 16384-byte
// buffer, each name followed by a zero byte and the list by one more; a name
// that does not fit whole gets what is left of the buffer before those two
// zero bytes, and the names after it are lost.
//
// A write of one key keeps every other byte. An existing key keeps its line up
// to the "=" and gets the new value after it; a missing key becomes a new line
// after the last non-blank line of its section; a missing section is appended
// at the end of the file. New lines end the way the file's first line does
// ("\r\n" when the file has no line break yet), and a last line without an
// ending gets one before anything is put after it.
//
// In memory a document keeps every line's bytes and its own line ending,
// grouped by section, with a hash from each section's folded key names to
// their first line. A lookup is O(1) on average; a write rewrites one line or
// inserts one before the blank lines that close the section, which shifts only
// those blank lines.

#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"
#include "platform/ProfileBlank.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace brindlex {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8BomSize = 3;

enum class LineEnd : quint8 { None, Lf, CrLf, Cr };

QByteArrayView lineEndBytes(LineEnd end)
{
    switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
    }
    return {};
}

QByteArrayView withoutBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isProfileBlank(text[begin]))
        ++begin;
    while (end > begin && isProfileBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView untilZeroByte(QByteArrayView text)
{
    const auto zero = std::find(text.begin(), text.end(), '\0');
    return text.first(zero - text.begin());
}

// A name or a value as the profile calls hand it out.
QByteArrayView profileField(QByteArrayView raw)
{
    return withoutBlanks(untilZeroByte(raw));
}

QByteArray foldCase(QByteArrayView name)
{
    return name.toByteArray().toLower(); // ASCII letters only
}

bool hasLineBreak(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
}

enum class LineKind : quint8 { Blank, Header, Key };

struct LineShape {
    LineKind kind = LineKind::Blank;
    QByteArrayView name;     // section name for a header, key name for a key line
    qsizetype equals = -1;   // position of the first "=" in a key line, -1 when none
};

LineShape shapeOf(QByteArrayView text)
{
    const QByteArrayView body = withoutBlanks(text);
    if (body.isEmpty())
        return {};
    if (body.front() == '[') {
        const qsizetype close = body.lastIndexOf(']');
        if (close > 0)
            return {LineKind::Header, profileField(body.sliced(1, close - 1)), -1};
    }
    const auto equalsSign = std::find(text.begin(), text.end(), '=');
    if (equalsSign == text.end())
        return {LineKind::Key, profileField(text), -1};
    const qsizetype equals = equalsSign - text.begin();
    return {LineKind::Key, profileField(text.first(equals)), equals};
}

QByteArrayView valueOf(QByteArrayView lineText, qsizetype equals)
{
    QByteArrayView value = profileField(lineText.sliced(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.first(std::min(value.size(), IniDocument::kMaxValueBytes));
}

struct Line {
    QByteArray text; // without its line ending
    LineEnd end = LineEnd::None;
};

struct Section {
    bool hasHeader = false; // false only for the lines before the first header
    Line header;
    std::vector<Line> body;
    QHash<QByteArray, qsizetype> keys; // folded key name -> first body line of that name
    qsizetype trailingBlanks = 0;      // blank lines that close the body
};

} // namespace

struct IniDocument::Data {
    QByteArray bom;
    LineEnd newLineEnd = LineEnd::CrLf; // for lines this document adds
    std::vector<Section> sections;      // [0]: the lines before the first header
    QHash<QByteArray, qsizetype> sectionIndex; // folded name -> first section of that name

    Data() { sections.emplace_back(); }

    static std::unique_ptr<Data> parse(const QByteArray& bytes)
    {
        auto data = std::make_unique<Data>();
        QByteArrayView rest(bytes);
        if (rest.startsWith(QByteArrayView(kUtf8Bom, kUtf8BomSize))) {
            data->bom = rest.first(kUtf8BomSize).toByteArray();
            rest = rest.sliced(kUtf8BomSize);
        }
        bool endSeen = false;
        qsizetype pos = 0;
        const qsizetype size = rest.size();
        while (pos < size) {
            qsizetype stop = pos;
            while (stop < size && rest[stop] != '\n' && rest[stop] != '\r')
                ++stop;
            LineEnd end = LineEnd::None;
            qsizetype next = stop;
            if (stop < size) {
                if (rest[stop] == '\n') {
                    end = LineEnd::Lf;
                    next = stop + 1;
                } else if (stop + 1 < size && rest[stop + 1] == '\n') {
                    end = LineEnd::CrLf;
                    next = stop + 2;
                } else {
                    end = LineEnd::Cr;
                    next = stop + 1;
                }
                if (!endSeen) {
                    // New lines follow the file's own habit, taken from its first line break.
                    data->newLineEnd = end;
                    endSeen = true;
                }
            }
            data->appendParsedLine(Line{rest.sliced(pos, stop - pos).toByteArray(), end});
            pos = next;
        }
        return data;
    }

    void appendParsedLine(Line line)
    {
        const LineShape shape = shapeOf(line.text);
        if (shape.kind == LineKind::Header) {
            const QByteArray folded = foldCase(shape.name);
            if (!sectionIndex.contains(folded))
                sectionIndex.insert(folded, qsizetype(sections.size()));
            Section& section = sections.emplace_back();
            section.hasHeader = true;
            section.header = std::move(line);
            return;
        }
        Section& section = sections.back();
        if (shape.kind == LineKind::Blank) {
            ++section.trailingBlanks;
        } else {
            section.trailingBlanks = 0;
            if (section.hasHeader && !shape.name.isEmpty()) {
                const QByteArray folded = foldCase(shape.name);
                if (!section.keys.contains(folded))
                    section.keys.insert(folded, qsizetype(section.body.size()));
            }
        }
        section.body.push_back(std::move(line));
    }

    [[nodiscard]] const Section* findSection(QByteArrayView name) const
    {
        const auto it = sectionIndex.constFind(foldCase(profileField(name)));
        return it == sectionIndex.constEnd() ? nullptr : &sections[std::size_t(*it)];
    }

    [[nodiscard]] const Line* findKeyLine(QByteArrayView section, QByteArrayView key) const
    {
        const Section* found = findSection(section);
        const QByteArrayView name = profileField(key);
        if (!found || name.isEmpty())
            return nullptr;
        const auto it = found->keys.constFind(foldCase(name));
        return it == found->keys.constEnd() ? nullptr : &found->body[std::size_t(*it)];
    }

    // The file's last line: the one that may lack a line ending.
    Line* lastLine()
    {
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            if (!it->body.empty())
                return &it->body.back();
            if (it->hasHeader)
                return &it->header;
        }
        return nullptr;
    }

    // Text is only ever added after a line that ends, as the system does.
    void endLine(Line* line) const
    {
        if (line && line->end == LineEnd::None)
            line->end = newLineEnd;
    }

    // Returns false when the new header would not read back as this section.
    bool appendSection(QByteArrayView name)
    {
        endLine(lastLine());
        Section section;
        section.hasHeader = true;
        section.header.text = "[" + name.toByteArray() + "]";
        section.header.end = newLineEnd;
        const LineShape shape = shapeOf(section.header.text);
        const QByteArray folded = foldCase(profileField(name));
        const bool readsBack = shape.kind == LineKind::Header && foldCase(shape.name) == folded;
        if (readsBack && !sectionIndex.contains(folded))
            sectionIndex.insert(folded, qsizetype(sections.size()));
        sections.push_back(std::move(section));
        return readsBack;
    }

    [[nodiscard]] qsizetype sectionPosition(QByteArrayView name) const
    {
        const auto it = sectionIndex.constFind(foldCase(profileField(name)));
        return it == sectionIndex.constEnd() ? -1 : *it;
    }

    [[nodiscard]] QByteArray bytes() const
    {
        qsizetype total = bom.size();
        for (const Section& section : sections) {
            if (section.hasHeader)
                total += section.header.text.size() + 2;
            for (const Line& line : section.body)
                total += line.text.size() + 2;
        }
        QByteArray out;
        out.reserve(total);
        out += bom;
        const auto put = [&out](const Line& line) {
            out += line.text;
            out += lineEndBytes(line.end);
        };
        for (const Section& section : sections) {
            if (section.hasHeader)
                put(section.header);
            for (const Line& line : section.body)
                put(line);
        }
        return out;
    }
};

IniDocument::IniDocument() : d(std::make_unique<Data>()) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(const IniDocument& other) : d(other.d ? std::make_unique<Data>(*other.d) : nullptr) {}
IniDocument& IniDocument::operator=(const IniDocument& other)
{
    if (this != &other)
        d = other.d ? std::make_unique<Data>(*other.d) : nullptr;
    return *this;
}
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument document;
    document.d = Data::parse(bytes);
    return document;
}

std::optional<IniDocument> IniDocument::loadForUpdate(const QString& path)
{
    if (path.isEmpty())
        return IniDocument();
    const FileStatus status = fileStatus(path);
    if (!status.exists)
        return IniDocument();
    if (!status.isFile) // a folder, or a pipe or device that would block or never end
        return std::nullopt;
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return fromBytes(bytes);
}

IniDocument IniDocument::load(const QString& path)
{
    std::optional<IniDocument> document = loadForUpdate(path);
    return document ? std::move(*document) : IniDocument();
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    if (!d)
        return std::nullopt;
    const Line* line = d->findKeyLine(section, key);
    if (!line)
        return std::nullopt;
    const LineShape shape = shapeOf(line->text);
    if (shape.equals < 0)
        return std::nullopt;
    return valueOf(line->text, shape.equals).toByteArray();
}

QByteArray IniDocument::readString(QByteArrayView section, QByteArrayView key, const QByteArray& defaultValue) const
{
    if (std::optional<QByteArray> found = value(section, key))
        return std::move(*found);
    qsizetype end = defaultValue.size();
    while (end > 0 && defaultValue[end - 1] == ' ')
        --end;
    return defaultValue.first(std::min(end, kMaxValueBytes));
}

QList<QByteArray> IniDocument::keyNames(QByteArrayView section) const
{
    QList<QByteArray> names;
    const Section* found = d ? d->findSection(section) : nullptr;
    if (!found)
        return names;
    // Room for names and their zero bytes; the last byte of the buffer holds
    // the zero that ends the list.
    qsizetype room = kKeyNamesBuffer - 1;
    for (const Line& line : found->body) {
        const LineShape shape = shapeOf(line.text);
        if (shape.kind != LineKind::Key || shape.equals < 0 || shape.name.isEmpty() || shape.name.front() == ';')
            continue;
        if (shape.name.size() + 1 <= room) {
            names.append(shape.name.toByteArray());
            room -= shape.name.size() + 1;
            continue;
        }
        if (room > 1)
            names.append(shape.name.first(room - 1).toByteArray());
        break;
    }
    return names;
}

bool IniDocument::hasSection(QByteArrayView section) const
{
    return d && d->findSection(section);
}

QList<QByteArray> IniDocument::lookupKeys(QByteArrayView section) const
{
    const Section* found = d ? d->findSection(section) : nullptr;
    return found ? found->keys.keys() : QList<QByteArray>();
}

void IniDocument::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (!d)
        d = std::make_unique<Data>();
    section = untilZeroByte(section);
    key = untilZeroByte(key);
    value = untilZeroByte(value);
    const QByteArrayView keyName = withoutBlanks(key);
    if (keyName.isEmpty())
        return;

    // The in-memory shape stays what a fresh read of bytes() would give as long
    // as every line written reads back as intended. A name or value with a line
    // break, or a key that reads as a header, changes the shape of the file:
    // then the document is read anew from its bytes, as the system would.
    bool readsBack = !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value);

    qsizetype position = d->sectionPosition(section);
    if (position < 0) {
        position = qsizetype(d->sections.size());
        readsBack = d->appendSection(section) && readsBack;
    }
    Section& target = d->sections[std::size_t(position)];
    const QByteArray folded = foldCase(keyName);
    const auto existing = target.keys.constFind(folded);
    if (existing != target.keys.constEnd()) {
        Line& line = target.body[std::size_t(*existing)];
        const qsizetype equals = shapeOf(line.text).equals;
        QByteArray text = equals < 0 ? line.text + '=' : line.text.left(equals + 1);
        text += value;
        line.text = std::move(text);
        const LineShape shape = shapeOf(line.text);
        readsBack = readsBack && shape.kind == LineKind::Key && foldCase(shape.name) == folded;
    } else {
        const qsizetype at = qsizetype(target.body.size()) - target.trailingBlanks;
        d->endLine(at > 0 ? &target.body[std::size_t(at - 1)] : &target.header);
        Line line;
        line.text.reserve(key.size() + 1 + value.size());
        line.text += key;
        line.text += '=';
        line.text += value;
        line.end = d->newLineEnd;
        const LineShape shape = shapeOf(line.text);
        readsBack = readsBack && shape.kind == LineKind::Key && foldCase(shape.name) == folded;
        target.body.insert(target.body.begin() + at, std::move(line));
        if (readsBack)
            target.keys.insert(folded, at);
    }
    if (!readsBack)
        d = Data::parse(d->bytes());
}

void IniDocument::ensureSection(QByteArrayView section)
{
    if (!d)
        d = std::make_unique<Data>();
    section = untilZeroByte(section);
    if (d->sectionPosition(section) >= 0)
        return;
    if (!d->appendSection(section) || hasLineBreak(section))
        d = Data::parse(d->bytes());
}

QByteArray IniDocument::bytes() const
{
    return d ? d->bytes() : QByteArray();
}

bool IniDocument::save(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const FileStatus status = fileStatus(path);
    if (status.exists) {
        if (!status.isFile)
            return false;
        // Renaming a new file over a read-only one would succeed, and root may
        // write anything: the owner's write bit is what marks a file read-only.
        if (!status.ownerMayWrite || ::access(encodeFileName(path).constData(), W_OK) != 0)
            return false;
    }
    return writeWholeFile(path, bytes());
}

namespace IniFile {

QByteArray readString(const QString& path, QByteArrayView section, QByteArrayView key, const QByteArray& defaultValue)
{
    return IniDocument::load(path).readString(section, key, defaultValue);
}

bool writeString(const QString& path, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    std::optional<IniDocument> document = IniDocument::loadForUpdate(path);
    if (!document)
        return false;
    document->writeString(section, key, value);
    return document->save(path);
}

} // namespace IniFile

} // namespace brindlex
