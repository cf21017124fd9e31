/*
 * Maps a name or address found in a movie's code to a file on disk, as a standalone player loading
 * from the movie's folder would. LocateReference picks the root folder: the movie's own, or a
 * host-named folder above it for addresses and names that start with '/'. locateIn then normalises
 * the path with relativePath, resolves it with realpath, checks that it stays under the real root,
 * and classifies what it reaches with stat. The result carries the root, host and relative path
 * even when nothing is found.
 */
#include "movie/ReferenceLocation.h"

#include "platform/FileSystemName.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <sys/stat.h>

namespace brindlex {

namespace {

// Accepts either case and returns -1 for a non-digit, so callers can test both digits before
// decoding.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Cuts at whichever of '?' or '#' comes first, as a web server ignores the query and fragment when
// it maps a path to a file.
QByteArrayView withoutQuery(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '?' || text[i] == '#')
            return text.first(i);
    }
    return text;
}

// The segments of `path` once "." and ".." are applied and each is
// %-decoded; nullopt when ".." climbs above the start or an escape makes a
// NUL or a '/' (a name that cannot be on disk, or a second way to climb).
std::optional<QByteArray> relativePath(QByteArrayView path)
{
    std::vector<QByteArray> segments;
    for (const QByteArrayView part : path.toByteArray().split('/')) {
        QByteArray segment;
        for (qsizetype i = 0; i < part.size(); ++i) {
            // An escape needs two hex digits after the '%'. Otherwise the '%' is kept as written,
            // so "100%" and "%zz" stay unchanged.
            if (part[i] == '%' && i + 2 < part.size() && hexValue(part[i + 1]) >= 0 && hexValue(part[i + 2]) >= 0) {
                const char byte = char(hexValue(part[i + 1]) << 4 | hexValue(part[i + 2]));
                if (byte == '\0' || byte == '/')
                    return std::nullopt;
                segment += byte;
                i += 2;
            } else {
                segment += part[i];
            }
        }
        // Empty segments come from doubled, leading or trailing slashes. They and "." are dropped,
        // so "a//./b" becomes "a/b".
        if (segment.isEmpty() || segment == ".")
            continue;
        // The test runs after decoding, so "%2e%2e" climbs like "..". The depth never goes below
        // the start: "a/../.." gives nullopt.
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    QByteArray joined;
    for (const QByteArray& segment : segments)
        joined += (joined.isEmpty() ? "" : "/") + segment;
    return joined;
}

QByteArray realPath(const QByteArray& path)
{
    // With a null buffer realpath allocates its result, hence the free. Any failure, such as
    // nothing there, a link loop or no permission, gives an empty array.
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

// A folder name passes when it has an inner dot, holds only ASCII letters, digits, '-' and '.',
// and its last label is all letters. "games.example.org" passes; "v1.2" fails because of its last
// label.
bool looksLikeHost(const QString& name)
{
    if (!name.contains(QLatin1Char('.')) || name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    const QString top = name.section(QLatin1Char('.'), -1);
    return std::all_of(top.begin(), top.end(), [](QChar c) { return c.isLetter(); });
}

// The nearest folder from `folder` up whose name `matches`; empty when none.
template <typename Match>
QString hostFolderAbove(const QString& folder, Match matches)
{
    // Walks up by cutting at the last slash and tests each folder's own name. "/a/b" tests "b",
    // then "a", then stops; "/" itself is never tested.
    QString at = folder;
    while (at.size() > 1) {
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        if (matches(at.mid(slash + 1)))
            return at;
        at = slash > 0 ? at.left(slash) : QString();
    }
    return {};
}

ReferenceLocation locateIn(const QString& root, QByteArrayView path, const QString& host)
{
    ReferenceLocation location;
    location.root = root;
    location.host = host;
    // The query is stripped before decoding, so an escaped "%3F" stays part of the name.
    const std::optional<QByteArray> relative = relativePath(withoutQuery(path));
    if (!relative) {
        location.state = ReferenceState::Refused;
        return location;
    }
    location.relative = *relative;
    // An empty relative path means the root folder itself, which stays Missing because only a
    // regular file is Found.
    if (relative->isEmpty())
        return location; // the folder itself
    const QByteArray rootBytes = encodeFileName(root);
    // realpath follows every link, so the containment test below sees where a link really points.
    // A path that cannot be resolved is Missing, not Refused.
    const QByteArray real = realPath(rootBytes + '/' + *relative);
    if (real.isEmpty())
        return location;
    const QByteArray realRoot = realPath(rootBytes);
    // The prefix gets a trailing '/' so that "/games2" is not taken as inside "/games". A root of
    // "/" already ends in one.
    if (realRoot.isEmpty() || !real.startsWith(realRoot == "/" ? realRoot : realRoot + '/')) {
        location.state = ReferenceState::Refused;
        return location;
    }
    struct stat info {};
    if (::stat(real.constData(), &info) != 0)
        return location;
    if (S_ISDIR(info.st_mode))
        return location;
    if (!S_ISREG(info.st_mode)) {
        location.state = ReferenceState::Refused;
        return location;
    }
    location.state = ReferenceState::Found;
    // The reported file is the unresolved path under the root, so a link inside the root appears
    // under the name it was asked by.
    location.file = decodeFileName(rootBytes + '/' + *relative);
    return location;
}

} // namespace

ReferenceLocation LocateReference(const QString& movieFolder, const MovieReference& reference)
{
    const QByteArrayView text = reference.text;
    if (reference.kind == ReferenceKind::Address) {
        const qsizetype start = text.indexOf("://") + 3;
        const QByteArrayView rest = text.sliced(start);
        qsizetype slash = 0;
        while (slash < rest.size() && rest[slash] != '/' && rest[slash] != '?' && rest[slash] != '#')
            ++slash;
        QByteArrayView authority = rest.first(slash);
        authority = authority.sliced(authority.lastIndexOf('@') + 1);
        if (const qsizetype colon = authority.indexOf(':'); colon >= 0)
            authority = authority.first(colon);
        const QString host = QString::fromUtf8(authority).toLower();
        const QString hostFolder
            = host.isEmpty() ? QString()
                             : hostFolderAbove(movieFolder, [&](const QString& name) { return name.toLower() == host; });
        if (hostFolder.isEmpty()) {
            ReferenceLocation location;
            location.host = host;
            return location; // a network address with no copy on disk
        }
        // The rest after the authority, from its '/', '?' or '#', is resolved inside the host
        // folder. The host reported is the folder's own spelling.
        return locateIn(hostFolder, rest.sliced(slash), hostFolder.mid(hostFolder.lastIndexOf(QLatin1Char('/')) + 1));
    }
    if (text.startsWith('/')) {
        // A name starting with '/' carries no host, so any host-like folder above the movie serves
        // as the site root. With none, the name is Refused rather than Missing.
        const QString hostFolder = hostFolderAbove(movieFolder, looksLikeHost);
        if (hostFolder.isEmpty()) {
            ReferenceLocation location;
            location.state = ReferenceState::Refused;
            return location;
        }
        return locateIn(hostFolder, text, hostFolder.mid(hostFolder.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return locateIn(movieFolder, text, QString());
}

QString ReferenceStateName(ReferenceState state)
{
    switch (state) {
    case ReferenceState::Found: return QStringLiteral("found");
    case ReferenceState::Refused: return QStringLiteral("refused");
    // Missing falls through to the return after the switch, so every value yields a name.
    case ReferenceState::Missing: break;
    }
    return QStringLiteral("missing");
}

} // namespace brindlex
