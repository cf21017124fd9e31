#include "moviefiles/Rules.h"

#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "platform/UserFile.h"

#include <QList>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

namespace {

MovieFileAnswer refused(MovieFileRefusal why)
{
    MovieFileAnswer answer;
    answer.outcome = MovieFileOutcome::Refused;
    answer.refusal = why;
    return answer;
}

// The length of "scheme:" at the start of `text`, or 0 when it starts with none.
qsizetype schemeLength(QByteArrayView text)
{
    if (text.isEmpty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':')
            return i + 1;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

QByteArray realPath(const QByteArray& path, int& error)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved)) {
        error = errno;
        return {};
    }
    error = 0;
    return QByteArray(resolved);
}

bool isInside(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/")
        return true;
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
}

// The answer for the file at `real` (links resolved): found when it is a
// regular file within the cap, else `missing` or a refusal.
MovieFileAnswer regularFile(const QByteArray& real, const MovieFileAnswer& missing)
{
    struct stat status {};
    if (::stat(real.constData(), &status) != 0)
        return errno == ENOENT ? missing : refused(MovieFileRefusal::Unreadable);
    if (!S_ISREG(status.st_mode))
        return refused(MovieFileRefusal::NotRegularFile);
    if (status.st_size > kMaxMovieFileBytes)
        return refused(MovieFileRefusal::TooLarge);
    MovieFileAnswer found;
    found.outcome = MovieFileOutcome::Found;
    found.refusal = MovieFileRefusal::None;
    found.path = decodeFileName(real);
    found.size = status.st_size;
    return found;
}

// Looks `relative` (decoded bytes, '/' between folders) up below `root`.
MovieFileAnswer lookUp(const QByteArray& root, QByteArrayView relative)
{
    if (relative.contains('\0'))
        return refused(MovieFileRefusal::BadName);
    QList<QByteArrayView> segments;
    for (QByteArrayView rest = relative; !rest.isEmpty();) {
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView segment = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash + 1);
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.isEmpty())
                return refused(MovieFileRefusal::OutsideFolder);
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    if (segments.isEmpty())
        return refused(MovieFileRefusal::NotRegularFile); // the folder itself

    QByteArray candidate = root;
    for (QByteArrayView segment : segments) {
        if (!candidate.endsWith('/'))
            candidate.append('/');
        candidate.append(segment);
    }
    MovieFileAnswer missing;
    missing.outcome = MovieFileOutcome::Missing;
    missing.refusal = MovieFileRefusal::None;
    missing.path = decodeFileName(candidate);
    missing.root = decodeFileName(root);
    missing.relative = candidate.sliced(root.endsWith('/') ? root.size() : root.size() + 1);

    int error = 0;
    const QByteArray realRoot = realPath(root, error);
    if (realRoot.isEmpty())
        return missing;
    const QByteArray real = realPath(candidate, error);
    if (real.isEmpty()) {
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
            return missing;
        return refused(error == ELOOP ? MovieFileRefusal::LinkOutside : MovieFileRefusal::Unreadable);
    }
    if (!isInside(real, realRoot))
        return refused(MovieFileRefusal::LinkOutside);
    MovieFileAnswer found = regularFile(real, missing);
    if (found.found()) {
        found.root = missing.root;
        found.relative = missing.relative;
    }
    return found;
}

// The same, for a percent-escaped name: a broken escape or an escaped NUL
// is no name.
MovieFileAnswer lookUpEscaped(const QByteArray& root, QByteArrayView escaped)
{
    const std::optional<QByteArray> relative = percentDecoded(escaped);
    if (!relative)
        return refused(MovieFileRefusal::BadName);
    return lookUp(root, *relative);
}

// A name a mirror gives a host's folder: "games.example.org", "10.0.0.1",
// or either with ":port". At least one dot, so that "home" or "Downloads"
// is never taken for a host and a movie cannot reach its user's files by
// asking for "http://home/...".
bool looksLikeHost(QByteArrayView name)
{
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) {
        const QByteArrayView port = name.sliced(colon + 1);
        if (port.isEmpty() || port.size() > 5
            || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        name = name.first(colon);
    }
    if (name.isEmpty() || name.startsWith('.') || name.endsWith('.') || !name.contains('.') || name.contains(".."))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '.' || c == '-' || c == '_';
    });
}

bool isFolder(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// An address "//authority/path" (the scheme already taken off), answered
// from the folder of its host in the mirror the movie lies in: the nearest
// parent folder named like a host is the movie's own host; another host's
// folder lies beside it, as mirrors that span hosts keep them.
MovieFileAnswer lookUpAddress(const QByteArray& movieFolder, QByteArrayView address)
{
    if (!address.startsWith("//"))
        return refused(MovieFileRefusal::NetworkAddress);
    address = address.sliced(2);
    const qsizetype slash = address.indexOf('/');
    QByteArrayView authority = slash < 0 ? address : address.first(slash);
    const QByteArrayView path = slash < 0 ? QByteArrayView() : address.sliced(slash);
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority = authority.sliced(at + 1);
    QByteArray hostAndPort = QByteArray(authority.data(), authority.size()).toLower();
    QByteArray host = hostAndPort;
    if (const qsizetype colon = host.indexOf(':'); colon >= 0)
        host.truncate(colon);
    if (host.endsWith('.')) {
        host.chop(1); // "example.org." is the same host
        hostAndPort.remove(host.size(), 1);
    }
    if (!looksLikeHost(host) || !looksLikeHost(hostAndPort))
        return refused(MovieFileRefusal::NetworkAddress);

    for (qsizetype end = movieFolder.size(); end > 0;) {
        const qsizetype start = movieFolder.lastIndexOf('/', end - 1) + 1;
        const QByteArray name = movieFolder.sliced(start, end - start).toLower();
        if (!looksLikeHost(name)) {
            end = start - 1;
            continue;
        }
        // A folder for the port first (mirrors add a port that is not the default), then the host's.
        const QByteArray mirror = movieFolder.left(start);
        for (const QByteArray& wanted : {hostAndPort, host}) {
            if (name == wanted)
                return lookUpEscaped(movieFolder.left(end), path);
            if (isFolder(mirror + wanted))
                return lookUpEscaped(mirror + wanted, path);
        }
        break;
    }
    return refused(MovieFileRefusal::NetworkAddress);
}

} // namespace

MovieFileAnswer resolveMovieFile(const QString& moviePath, QByteArrayView request)
{
    QByteArray text(request.data(), request.size());
    text.replace('\\', '/');
    if (const qsizetype end = text.indexOf('?'); end >= 0)
        text.truncate(end);
    if (const qsizetype end = text.indexOf('#'); end >= 0)
        text.truncate(end);
    if (text.isEmpty() || text.contains('\0'))
        return refused(MovieFileRefusal::BadName);

    // Absolute, so that a dump's host folder above a relative path is seen.
    QByteArray folder = encodeFileName(moviePath);
    if (!folder.startsWith('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            folder.prepend(QByteArray(cwd) + '/');
    }
    folder.truncate(std::max<qsizetype>(folder.lastIndexOf('/'), 0));
    if (folder.isEmpty())
        folder = "/";

    if (text.startsWith("//"))
        return lookUpAddress(folder, text);
    if (const qsizetype length = schemeLength(text)) {
        const QByteArray scheme = text.first(length - 1).toLower();
        if (scheme == "http" || scheme == "https")
            return lookUpAddress(folder, QByteArrayView(text).sliced(length));
        return refused(MovieFileRefusal::OtherScheme);
    }
    if (text.startsWith('/') || text.startsWith("%2f") || text.startsWith("%2F"))
        return refused(MovieFileRefusal::OutsideFolder);
    return lookUpEscaped(folder, text);
}

MovieFileAnswer movieItself(const QString& moviePath)
{
    MovieFileAnswer missing;
    missing.outcome = MovieFileOutcome::Missing;
    missing.refusal = MovieFileRefusal::None;
    missing.path = moviePath;
    int error = 0;
    const QByteArray real = realPath(encodeFileName(moviePath), error);
    if (real.isEmpty())
        return error == ENOENT || error == ENOTDIR ? missing : refused(MovieFileRefusal::Unreadable);
    return regularFile(real, missing);
}

int openMovieFile(MovieFileAnswer& answer)
{
    if (!answer.found())
        return -1;
    // The path has its links resolved: one put in its place since is refused.
    UserFile file = openUserFile(encodeFileName(answer.path), {.followLink = false});
    const int error = file.refusal.error;
    if (error == ENOENT) {
        // Gone since: missing, still saying where it was looked for.
        answer.outcome = MovieFileOutcome::Missing;
        answer.refusal = MovieFileRefusal::None;
        answer.size = 0;
        return -1;
    }
    if (!file.isOpen()) {
        answer = refused(error == 0       ? MovieFileRefusal::NotRegularFile
                         : error == ELOOP ? MovieFileRefusal::LinkOutside
                                          : MovieFileRefusal::Unreadable);
        return -1;
    }
    if (file.info.st_size > kMaxMovieFileBytes) {
        answer = refused(MovieFileRefusal::TooLarge);
        return -1;
    }
    answer.size = file.info.st_size;
    return file.fd.release();
}

} // namespace brindlex
