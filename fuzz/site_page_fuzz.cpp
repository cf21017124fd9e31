// Site pages: every line of the input is a movie's file name and its row's
// label. The copies' names must be safe and unique, and no label may add
// markup to the page.

#include "platform/FileSystemName.h"
#include "playlist/SitePage.h"

#include <QSet>
#include <QStringDecoder>
#include <cstdint>

namespace {

// Rejects an empty name, a leading '.' or '-', or more than 200 UTF-8 bytes; after that, every
// character must be a letter, a digit, '-', '_' or '.', so "a b.swf" fails on its space.
bool isSafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')) || name.toUtf8().size() > 200)
        return false;
    // Walking code points rather than UTF-16 units checks a character outside the BMP as a whole,
    // not as two surrogate halves.
    for (const char32_t code : name.toUcs4()) {
        if (!QChar::isLetterOrNumber(code) && code != U'-' && code != U'_' && code != U'.')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A trailing newline gives a final empty line, which still counts as a file name that needs a
    // copy's name.
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    std::vector<QString> fileNames;
    for (const QByteArray& line : lines)
        fileNames.push_back(brindlex::decodeFileName(line));
    const std::vector<QString> names = brindlex::SiteMovieNames(fileNames);
    if (names.size() != fileNames.size())
        __builtin_trap();
    // Names that differ only in case, such as "A.swf" and "a.swf", count as duplicates.
    QSet<QString> folded;
    for (const QString& name : names) {
        if (!isSafeName(name) || folded.contains(name.toCaseFolded()))
            __builtin_trap();
        folded.insert(name.toCaseFolded());
    }

    std::vector<brindlex::SiteRow> rows, unlabelled;
    for (std::size_t i = 0; i < names.size(); ++i) {
        rows.push_back({fileNames[i], names[i]});
        unlabelled.push_back({QString(), names[i]});
    }
    const QByteArray page = brindlex::SitePageBytes(rows);
    const QByteArray plain = brindlex::SitePageBytes(unlabelled);
    // The unlabelled page is the baseline, so any extra '<', '>' or '"' can only have come from a
    // label.
    for (const char markup : {'<', '>', '"'}) {
        if (page.count(markup) != plain.count(markup))
            __builtin_trap();
    }
    // The page must be valid UTF-8 even when a label was decoded from bytes that were not.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(page);
    if (utf8.hasError())
        __builtin_trap();
    return 0;
}
