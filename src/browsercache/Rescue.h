#pragma once

// Movies found in a browser cache are copied out of it into a folder of ours,
// so that the rows list real files that the preview, the properties page and
// the playlist can take, and that outlive the browser's cache eviction.

#include "browsercache/Entry.h"

#include <QSet>
#include <QString>

namespace brindlex {

// $XDG_DATA_HOME/Brindlex/Rescued/ (else ~/.local/share/Brindlex/Rescued/), ending in '/'.
[[nodiscard]] QString RescueFolder();

// The file name for a movie from `url`: its last path segment percent-decoded,
// characters that no file system takes replaced by '_', ".swf" added when
// missing (an ending ".SWF" is written ".swf"), at most 255 bytes; the host
// when the path names no file; "movie.swf" when the address gives nothing.
[[nodiscard]] QString RescueFileName(const QByteArray& url);
// "name.swf", "name (2).swf", "name (3).swf", ... for n = 1, 2, 3, ...
[[nodiscard]] QString NumberedFileName(const QString& name, int n);

// One search's copies: each distinct movie once. Never rewrites a file that is
// there: a name taken by other content moves on to the next number, a name
// holding the same content is reused as it is.
class RescueStore {
public:
    explicit RescueStore(QString folder);

    // Decodes the body of the entry open in `file` (`entrySize` bytes when it
    // was parsed) into the folder. The path of the copy, or nothing when the body
    // is no complete movie, fails its checks, the entry's size changed meanwhile,
    // it cannot be written, or it is a movie this store has already given out.
    [[nodiscard]] std::optional<QString> rescue(QIODevice& file, qint64 entrySize, const CachedBody& body);

private:
    [[nodiscard]] bool sameContent(const QString& path, qint64 length, const QByteArray& sha256) const;

    QString m_folder;
    QSet<QByteArray> m_given; // SHA-256 of every movie listed by this search
};

} // namespace brindlex
