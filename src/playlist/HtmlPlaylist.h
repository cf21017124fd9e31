#pragma once

// The HTML playlist: a small page that lists the movie paths of a playlist.
//
// Line 1 is the head (title, gb2312 declaration, style, the count of movies
// and a link to the page itself); then one line per row,
// "&nbsp&nbsp&nbsp&nbsp" + path + "<br>"; then "</p></body></html>". Every
// line ends with CR LF. Titles do not appear.
//
// Paths come from playlist files and folder names that anyone can write, so
// the paths and the page's own path are HTML-escaped (& < > "): a name such as
// "a<b>.swf" shows as written and cannot add markup to the page. The bytes are
// GB18030, which browsers read under the gb2312 label, so every path shows;
// a file name's bytes that are not UTF-8 show as U+FFFD, the page being text.

#include "collection/MovieRow.h"

#include <QByteArray>
#include <QString>

namespace brindlex {

// The page's file name.
inline constexpr char kHtmlPlaylistName[] = "playlist.htm";

// Where the window writes its page: in the program's folder when the program
// runs from a folder of its own that takes writes (a build tree), otherwise in
// the user's data folder, which is made when missing (a folder that cannot be
// made shows when the page is written). Both folders end with '/'.
[[nodiscard]] QString HtmlPlaylistPath(const QString& applicationFolder, const QString& userDataFolder);

// The page's bytes for `rows`, linking to `pagePath`.
[[nodiscard]] QByteArray HtmlPlaylistBytes(const MovieRows& rows, const QString& pagePath);

// Writes the page to `pagePath`, replacing an older page whole or not at all.
// Raises AppError "Cannot create file <pagePath>" when the file or its folder
// refuses, "Stream write error" when the write fails midway (a full disk).
void WriteHTMLPlaylist(const MovieRows& rows, const QString& pagePath);

} // namespace brindlex
