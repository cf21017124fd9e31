// Profile files come from anywhere (language files, playlists from other
// players). The input is a few names and values to ask for and to write, then
// the file's bytes. Beyond "no crash", the target checks what must always
// hold: a document gives its bytes back unchanged, values and key lists keep
// their buffer limits, a plain write reads back (without the blanks around
// its value), and after any writes the document answers exactly as a fresh
// read of its bytes would.

#include "platform/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <vector>

using brindlex::IniDocument;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QByteArray take(FuzzedDataProvider& input, std::size_t maxLength)
{
    return QByteArray::fromStdString(input.ConsumeRandomLengthString(maxLength));
}

// The blanks the reading drops around names and values: old files also use
// vertical tab, form feed and the DOS end-of-file mark as blanks.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

QByteArray withoutBlanks(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool hasAny(const QByteArray& text, const char* bytes)
{
    for (const char* b = bytes; *b; ++b)
        if (text.contains(*b))
            return true;
    return text.contains('\0');
}

// What a write reads back as, for writes whose outcome the reading rules pin
// down without guesswork: the value without the blanks around it.
std::optional<QByteArray> readBackOf(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    if (hasAny(section, "\r\n") || hasAny(key, "\r\n=") || hasAny(value, "\r\n"))
        return std::nullopt;
    const QByteArray name = withoutBlanks(key);
    if (name.isEmpty() || name.startsWith('['))
        return std::nullopt;
    const QByteArray expected = withoutBlanks(value);
    const bool quoted = expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'')
                        && expected.back() == expected.front();
    if (quoted)
        return std::nullopt;
    return expected.left(IniDocument::kMaxValueBytes);
}

void checkLimits(const IniDocument& document, const QByteArray& section, const std::vector<QByteArray>& keys)
{
    qsizetype listed = 0;
    for (const QByteArray& name : document.keyNames(section)) {
        require(!name.isEmpty());
        listed += name.size() + 1;
    }
    require(listed <= IniDocument::kKeyNamesBuffer - 1);
    for (const QByteArray& key : keys) {
        const std::optional<QByteArray> value = document.value(section, key);
        require(!value || value->size() <= IniDocument::kMaxValueBytes);
    }
}

void checkSameAsFreshRead(const IniDocument& document, const std::vector<QByteArray>& sections,
                          const std::vector<QByteArray>& keys)
{
    const IniDocument fresh = IniDocument::fromBytes(document.bytes());
    for (const QByteArray& section : sections) {
        require(document.hasSection(section) == fresh.hasSection(section));
        require(document.keyNames(section) == fresh.keyNames(section));
        for (const QByteArray& key : keys)
            require(document.value(section, key) == fresh.value(section, key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<QByteArray> sections;
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    const int names = input.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < names; ++i) {
        sections.push_back(take(input, 24));
        keys.push_back(take(input, 24));
        values.push_back(take(input, 64));
    }
    const QByteArray file = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    IniDocument document = IniDocument::fromBytes(file);
    require(document.bytes() == file);

    // Ask for the names the file itself lists as well.
    const std::size_t askedKeys = keys.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (const QByteArray& name : document.keyNames(sections[i])) {
            if (keys.size() >= askedKeys + 16)
                break;
            keys.push_back(name);
        }
    }
    for (const QByteArray& section : sections)
        checkLimits(document, section, keys);

    for (std::size_t i = 0; i < sections.size(); ++i) {
        document.writeString(sections[i], keys[i], values[i]);
        if (const std::optional<QByteArray> expected = readBackOf(sections[i], keys[i], values[i]))
            require(document.value(sections[i], keys[i]) == *expected);
        if (i % 2 == 1)
            document.ensureSection(values[i]);
    }
    // Rewrite a key the file already had, then check the whole picture.
    if (keys.size() > askedKeys)
        document.writeString(sections.front(), keys[askedKeys], values.front());
    for (const QByteArray& section : sections)
        checkLimits(document, section, keys);
    checkSameAsFreshRead(document, sections, keys);
    return 0;
}
