#include "playlist/HtmlPlaylist.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"
#include "platform/ProgramFiles.h"
#include "platform/ReadWriteAll.h"

#include <QDir>
#include <QStringEncoder>
#include <unistd.h>

namespace brindlex {

namespace {

// The head, one line, with its two places: "##" for the count and "#" between
// double quotes for the page's own path.
constexpr char16_t kHead[] =
    u"<html><head><title>Pavanor HTML Playlist</title>"
    u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
    u"<style type=\"text/css\"><!-- p { font-family: \"Tahoma\"; font-size: 10pt}.para { color: #FF9900}--></style></head>"
    u"<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#FF9900\" vlink=\"#FF0000\" alink=\"#FF9900\">"
    u"<h1><font face=\"Times New Roman\" color=\"#0099FF\">Pavanor HTML Playlist</font></h1>"
    u"<p><span class=\"para\">##</span> flash movie(s) in playlist. Right-click<a href=\"#\">here</a>to save HTML playlist.</p>"
    u"<hr noshade><h4 class=\"para\"><font face=\"Arial\">Playlist files:</font></h4><p>";
constexpr char16_t kRowStart[] = u"&nbsp&nbsp&nbsp&nbsp";
constexpr char16_t kRowEnd[] = u"<br>";
constexpr char16_t kTail[] = u"</p></body></html>";
constexpr char16_t kLineEnd[] = u"\r\n";

// A name's bytes that are not UTF-8 show as U+FFFD: the page must be valid
// text, and the browser could not open such a name from a page anyway.
QString escaped(const QString& text)
{
    return fileNameForDisplay(text).toHtmlEscaped(); // & < > "
}

// A folder or file without its owner's write bit is taken for read-only and
// left alone, by root as well (who could write it): the INI layer's rule.
bool refusesWrites(const QString& path)
{
    const FileStatus status = fileStatus(path);
    return status.exists && (!status.ownerMayWrite || ::access(encodeFileName(path).constData(), W_OK) != 0);
}

} // namespace

QByteArray HtmlPlaylistBytes(const MovieRows& rows, const QString& pagePath)
{
    QString head = QString::fromUtf16(kHead);
    // The count goes in first, so a "##" inside the path is never taken for it.
    head.replace(QStringLiteral("##"), QString::number(qsizetype(rows.size())));
    head.replace(QStringLiteral("\"#\""), QLatin1Char('"') + escaped(pagePath) + QLatin1Char('"'));

    QString page;
    page.reserve(head.size() + qsizetype(rows.size()) * 64 + 32);
    page += head;
    page += kLineEnd;
    for (const MovieRow& row : rows) {
        page += kRowStart;
        page += escaped(row.path);
        page += kRowEnd;
        page += kLineEnd;
    }
    page += kTail;
    page += kLineEnd;
    QStringEncoder encode("GB18030");
    return QByteArray(encode.encode(page));
}

QString HtmlPlaylistPath(const QString& applicationFolder, const QString& userDataFolder)
{
    // An installed program's bin/ is shared with other programs and owned by
    // the package manager, even where root could write there.
    if (RunsFromOwnFolder(applicationFolder) && fileStatus(applicationFolder).isFolder && !refusesWrites(applicationFolder))
        return applicationFolder + QLatin1String(kHtmlPlaylistName);
    QDir().mkpath(userDataFolder);
    return userDataFolder + QLatin1String(kHtmlPlaylistName);
}

void WriteHTMLPlaylist(const MovieRows& rows, const QString& pagePath)
{
    const FileStatus page = fileStatus(pagePath);
    const qsizetype slash = pagePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? pagePath.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral(".");
    if (pagePath.isEmpty() || refusesWrites(pagePath) || (page.exists && !page.isFile) || refusesWrites(folder))
        throw AppError::cannotCreateFile(pagePath);
    const QByteArray bytes = HtmlPlaylistBytes(rows, pagePath);
    // The new page goes to a file beside the old one and replaces it only when
    // complete: a full disk leaves the old page, never half a new one.
    AtomicFile file(pagePath);
    if (!file.open())
        throw AppError::cannotCreateFile(pagePath);
    if (!writeAll(file.handle(), bytes.constData(), bytes.size()) || !file.commit(Durability::WholeOrNothing))
        throw AppError::streamWriteError();
}

} // namespace brindlex
