#include "playlist/SitePage.h"

#include "platform/FileSystemName.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace brindlex {

namespace {

// Long enough to recognise a movie, short enough that the name with its
// number ("-" and up to 10 digits) and extension stays far below the file
// system's limit of 255 bytes: 80 UTF-16 units, and at most 160 bytes once
// in UTF-8, which is what file systems count.
constexpr qsizetype kStemUnits = 80;
constexpr qsizetype kStemBytes = 160;
constexpr qsizetype kExtensionUnits = 16;
constexpr qsizetype kExtensionBytes = 16;

// The longest start of `text` of whole characters within `maxUnits` UTF-16
// units and `maxBytes` UTF-8 bytes.
QString cutText(const QString& text, qsizetype maxUnits, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = QChar::isHighSurrogate(text.at(end).unicode()) && end + 1 < text.size()
                          && QChar::isLowSurrogate(text.at(end + 1).unicode());
        const char16_t unit = text.at(end).unicode();
        const qsizetype size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        const qsizetype units = pair ? 2 : 1;
        if (bytes + size > maxBytes || end + units > maxUnits)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

bool keptInName(char32_t code)
{
    return QChar::isLetterOrNumber(code) || code == U'-' || code == U'_' || code == U'.';
}

// `text` with every run of characters that a URL or a file system would
// treat specially replaced by one '_'.
QString safePart(const QString& text)
{
    QString safe;
    for (const char32_t code : text.toUcs4()) {
        if (keptInName(code))
            safe += QString::fromUcs4(&code, 1);
        else if (!safe.endsWith(QLatin1Char('_')))
            safe += QLatin1Char('_');
    }
    return safe;
}

QString nameFor(const QString& fileName)
{
    // Escaped bytes become U+FFFD and then '_'; one form of each letter, so
    // that the same name typed on two systems gives one copy name.
    const QString shown = fileNameForDisplay(fileName).normalized(QString::NormalizationForm_C);
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? shown.left(dot) : shown;
    QString extension = dot > 0 ? safePart(shown.mid(dot + 1)).toLower() : QString();
    stem = safePart(stem);
    // No hidden file, no name that a shell or a server treats specially.
    while (stem.startsWith(QLatin1Char('.')) || stem.startsWith(QLatin1Char('-')))
        stem.remove(0, 1);
    stem = cutText(stem, kStemUnits, kStemBytes);
    if (stem.isEmpty() || stem == QLatin1String("_"))
        stem = QStringLiteral("movie");
    extension.remove(QLatin1Char('.'));
    extension = cutText(extension, kExtensionUnits, kExtensionBytes);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

// "movies/" and `path`, each segment percent-encoded from its file-system bytes.
QString moviesLink(const QString& path)
{
    QString link = QStringLiteral("movies");
    for (const QString& segment : path.split(QLatin1Char('/')))
        link += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(encodeFileName(segment)));
    return link;
}

QString escaped(const QString& text)
{
    return fileNameForDisplay(text).toHtmlEscaped(); // & < > "
}

// Only the folder's own files may run or style the page. The player compiles
// its wasm ('wasm-unsafe-eval'), keeps time in a worker it makes from a blob,
// and styles its own element with style sheets it writes at run time.
constexpr char16_t kPolicy[] = u"default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
                               u"style-src 'self' 'unsafe-inline'; worker-src 'self' blob:; "
                               u"img-src 'self' data: blob:; media-src 'self' data: blob:; "
                               u"object-src 'none'; base-uri 'none'; form-action 'none'";

constexpr char16_t kHead[] =
    u"<!DOCTYPE html>\n"
    u"<html>\n"
    u"<head>\n"
    u"<meta charset=\"utf-8\">\n"
    u"<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">\n"
    u"<meta name=\"referrer\" content=\"no-referrer\">\n"
    u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    u"<title>Pavanor HTML Playlist</title>\n"
    u"<link rel=\"icon\" href=\"data:,\">\n"
    u"<link rel=\"stylesheet\" href=\"site.css\">\n"
    u"<script src=\"site.js\" defer></script>\n"
    u"<script src=\"ruffle/ruffle.js\" defer></script>\n"
    u"</head>\n"
    u"<body>\n"
    u"<h1>Pavanor HTML Playlist</h1>\n"
    u"<p><span class=\"para\">%2</span> flash movie(s) in playlist.</p>\n"
    u"<div id=\"stage\">\n"
    u"<p id=\"note\" hidden>The movies play only when this folder is served by a web server: browsers do not start "
    u"the player from a file on disk. Run <code>python3 -m http.server</code> in this folder, then open "
    u"<a href=\"http://localhost:8000/\">http://localhost:8000/</a>, or copy the folder to any web host.</p>\n"
    u"<noscript><p>The movies play with the player in the folder ruffle/, which needs JavaScript.</p></noscript>\n"
    u"</div>\n"
    u"<hr>\n"
    u"<h4 class=\"para\">Playlist files:</h4>\n"
    u"<ol id=\"playlist\">\n";
constexpr char16_t kTail[] = u"</ol>\n</body>\n</html>\n";

} // namespace

std::vector<QString> SiteMovieNames(const std::vector<QString>& fileNames)
{
    std::vector<QString> names;
    names.reserve(fileNames.size());
    QSet<QString> taken;
    for (const QString& fileName : fileNames) {
        const QString wanted = nameFor(fileName);
        const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? wanted.left(dot) : wanted;
        const QString extension = dot > 0 ? wanted.mid(dot) : QString();
        QString name = wanted;
        for (int number = 2; taken.contains(name.toCaseFolded()); ++number)
            name = stem + QLatin1Char('-') + QString::number(number) + extension;
        taken.insert(name.toCaseFolded());
        names.push_back(name);
    }
    return names;
}

QByteArray SitePageBytes(const std::vector<SiteRow>& rows)
{
    QString page = QString::fromUtf16(kHead).arg(QString::fromUtf16(kPolicy), QString::number(qsizetype(rows.size())));
    int number = 0;
    for (const SiteRow& row : rows) {
        ++number;
        QString folders;
        if (!row.movieFolder.isEmpty())
            folders += QStringLiteral(" data-base=\"%1/\"").arg(escaped(moviesLink(row.movieFolder)));
        if (!row.hosts.isEmpty())
            folders += QStringLiteral(" data-mirror=\"%1/\" data-hosts=\"%2\"")
                           .arg(escaped(moviesLink(row.mirrorFolder)), escaped(row.hosts.join(QLatin1Char(' '))));
        page += QStringLiteral("<li><a href=\"#%1\" data-movie=\"%2\"%3>%4</a></li>\n")
                    .arg(QString::number(number), escaped(moviesLink(row.movieName)), folders, escaped(row.label));
    }
    page += kTail;
    return page.toUtf8();
}

} // namespace brindlex
