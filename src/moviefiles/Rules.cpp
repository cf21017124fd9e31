/*
 * Decides which file, if any, a playing movie may read for a name it asks for. MovieFileRules
 * starts from the movie's path: it opens the movie's folder as a root by descriptor, notes whether
 * that folder is the home folder or above it, and finds the nearest ancestor named like a host.
 * resolve sorts each request into relative names, "//" or http(s) addresses, other schemes and
 * absolute names. Names are looked up below a MovieFileRoot through openUserFileBeneath, and
 * addresses below a host folder beside the movie's own host folder. A Found answer records device
 * and inode, and openMovieFile reopens the file by its real path and refuses it if they changed.
 */
#include "moviefiles/Rules.h"

#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QList>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libpsl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

namespace {

// Only the outcome and the reason are set on a refusal; no path or root is filled in.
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

QByteArray realPathOf(const QByteArray& path)
{
    // Empty when any component is missing or cannot be resolved.
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

QByteArray joinPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The home folder, or one above it: never a host's folder, and a movie that
// lies there reaches no other file (it would reach all of the user's).
bool isHomeOrAbove(const QByteArray& real, const QByteArray& home)
{
    if (real.isEmpty())
        return false;
    // True when real is home, "/" or a proper ancestor of home. A prefix counts only when home
    // continues with a '/' right after it, so "/home/al" is not taken as above "/home/alice".
    return real == "/" || real == home || (home.startsWith(real) && home.size() > real.size() && home[real.size()] == '/');
}

QByteArray realHome()
{
    const QByteArray home = encodeFileName(QDir::homePath());
    const QByteArray real = realPathOf(home);
    // Falls back to the unresolved home path when realpath fails.
    return real.isEmpty() ? home : real;
}

// A host's name as compared: lower case, without the trailing dot of a fully
// qualified name ("Games.Example.ORG.:8080" -> "games.example.org:8080").
QByteArray normalHost(QByteArrayView name)
{
    // Only one dot just before the port, or at the end, is removed: "a.org.." keeps one dot.
    QByteArray host = QByteArray(name.data(), name.size()).toLower();
    const qsizetype colon = host.indexOf(':');
    const qsizetype end = colon < 0 ? host.size() : colon;
    if (end > 0 && host[end - 1] == '.')
        host.remove(end - 1, 1);
    return host;
}

const psl_ctx_t* suffixList()
{
    // The system's list when it is newer than the one built into the library.
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

bool isDomainName(const QByteArray& host)
{
    // 253 and 63 are the DNS limits for a whole name and for one label. Empty labels, from
    // leading, doubled or trailing dots, are rejected below.
    if (host.isEmpty() || host.size() > 253)
        return false;
    qsizetype label = 0;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
        } else if (std::isalnum(u) || c == '-' || c == '_') {
            if (++label > 63)
                return false;
        } else {
            return false;
        }
    }
    if (label == 0)
        return false;
    // A name under a suffix the list knows: the list's fallback rule would
    // take any last label ("first.last", "tax.2023") for a suffix.
    const psl_ctx_t* list = suffixList();
    if (!list)
        return false;
    // The registrable domain is the one label above the public suffix together with that suffix,
    // so "games.example.org" gives "example.org". The result is null when the host is itself a
    // suffix.
    const char* registrable = psl_registrable_domain(list, host.constData());
    if (!registrable)
        return false;
    const char* suffix = std::strchr(registrable, '.');
    // What follows the registrable domain's first dot is its suffix. That suffix must be listed
    // explicitly, not matched only by the default '*' rule.
    return suffix && psl_is_public_suffix2(list, suffix + 1, PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE);
}

// Looks `relative` (decoded bytes, '/' between folders) up below `root`.
MovieFileAnswer lookUp(const MovieFileRootRef& root, QByteArrayView relative)
{
    // A NUL would cut the name short when it reaches the system calls.
    if (relative.contains('\0'))
        return refused(MovieFileRefusal::BadName);
    QList<QByteArrayView> segments;
    bool hidden = false;
    for (QByteArrayView rest = relative; !rest.isEmpty();) {
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView segment = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash + 1);
        if (segment.isEmpty() || segment == ".")
            continue;
        // "." and ".." are applied to the text alone before anything on disk is touched, and
        // climbing past the root is OutsideFolder: "a/../../b" is refused.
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
    QByteArray normal;
    for (QByteArrayView segment : segments) {
        if (!normal.isEmpty())
            normal.append('/');
        normal.append(segment);
        // Any segment starting with '.', after normalising, refuses the whole name, so both
        // ".git/config" and "a/.x" are Hidden.
        hidden = hidden || segment.startsWith('.');
    }
    if (hidden)
        return refused(MovieFileRefusal::Hidden);

    // From here a Missing answer still carries the path and root it was looked for under.
    MovieFileAnswer answer;
    answer.outcome = MovieFileOutcome::Missing;
    answer.refusal = MovieFileRefusal::None;
    answer.path = decodeFileName(joinPath(root->path(), normal));
    answer.root = root;
    answer.relative = normal;

    const UserFile file = openUserFileBeneath(
        root->fd(), normal, {.followLinks = true, .refuseHidden = true, .statOnly = true, .folderRealPath = root->realPath()});
    if (file.refusal.hidden)
        return refused(MovieFileRefusal::Hidden);
    // ENOENT, ENOTDIR and ENAMETOOLONG make the answer Missing. EXDEV and ELOOP are links that
    // leave the root or loop. EISDIR is a folder, and any other error is Unreadable.
    switch (file.refusal.error) {
    case 0: break;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return answer;
    case EXDEV:
    case ELOOP: return refused(MovieFileRefusal::LinkOutside);
    case EISDIR: return refused(MovieFileRefusal::NotRegularFile);
    default: return refused(MovieFileRefusal::Unreadable);
    }
    // With no error but nothing open, the name is answered as not a regular file.
    if (!file.isOpen())
        return refused(MovieFileRefusal::NotRegularFile);
    if (file.info.st_size > kMaxMovieFileBytes)
        return refused(MovieFileRefusal::TooLarge);
    answer.outcome = MovieFileOutcome::Found;
    answer.realRelative = file.realRelative;
    // The Found path is the real one: the root's real path joined with the path after links.
    // openMovieFile later reopens that path with links not followed.
    answer.path = decodeFileName(joinPath(root->realPath(), file.realRelative));
    answer.size = file.info.st_size;
    // Device and inode fix the file's identity, which openMovieFile checks again when it opens the
    // file.
    answer.device = file.info.st_dev;
    answer.inode = file.info.st_ino;
    return answer;
}

// The same, for a percent-escaped name: a broken escape or an escaped NUL
// is no name.
MovieFileAnswer lookUpEscaped(const MovieFileRootRef& root, QByteArrayView escaped)
{
    // resolve has already stripped the query and fragment, so an escaped "%3F" stays a '?' within
    // the name.
    const std::optional<QByteArray> relative = percentDecoded(escaped);
    if (!relative)
        return refused(MovieFileRefusal::BadName);
    return lookUp(root, *relative);
}

QByteArray realPathOfFolder(int fd, const QByteArray& path)
{
    char target[PATH_MAX];
    // The descriptor's /proc link names the folder the descriptor refers to, whatever the path
    // points to now. The length test rejects a truncated link, since readlink writes no
    // terminating NUL; realpath on the name is the fallback.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(self.constData(), target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/')
        return QByteArray(target, length);
    return realPathOf(path);
}

} // namespace

bool isHostName(QByteArrayView name)
{
    QByteArrayView host = name;
    // A port must be 1 to 5 digits and no larger than 65535, so "host:" and "host:99999" both
    // fail.
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) {
        const QByteArrayView port = name.sliced(colon + 1);
        if (port.isEmpty() || port.size() > 5
            || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })
            || port.toInt() > 65535)
            return false;
        host = name.first(colon);
    }
    // Only what a host's name holds: the address parser below stops at a NUL.
    if (!std::all_of(host.begin(), host.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return std::isalnum(u) || c == '.' || c == '-' || c == '_';
        }))
        return false;
    const QByteArray text(host.data(), host.size());
    in_addr address {};
    // A dotted IPv4 address passes without consulting the suffix list.
    if (::inet_pton(AF_INET, text.constData(), &address) == 1)
        return true;
    return isDomainName(text);
}

MovieFileRoot::MovieFileRoot(int fd, QByteArray path, QByteArray realPath)
    : m_fd(fd), m_path(std::move(path)), m_realPath(std::move(realPath))
{
}

MovieFileRoot::~MovieFileRoot()
{
    ::close(m_fd);
}

MovieFileRootRef MovieFileRoot::open(const QByteArray& path)
{
    // O_PATH opens the folder only as an anchor for the *at calls, and O_DIRECTORY refuses
    // anything that is not a folder.
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    QByteArray real = realPathOfFolder(fd, path);
    // The root owns the descriptor, and its destructor closes it. Shared ownership lets answers
    // keep the root alive after the rules object is gone.
    return std::make_shared<const MovieFileRoot>(fd, path, real.isEmpty() ? path : real);
}

MovieFileRootRef MovieFileRoot::openIn(const MovieFileRoot& parent, const QByteArray& name)
{
    // With O_NOFOLLOW a host folder that is a symlink is not opened. The paths are built from the
    // parent's without being resolved again.
    const int fd = ::openat(parent.fd(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_shared<const MovieFileRoot>(fd, joinPath(parent.path(), name), joinPath(parent.realPath(), name));
}

MovieFileRules::MovieFileRules(const QString& moviePath) : m_moviePath(moviePath)
{
    // Absolute, so that a dump's host folder above a relative path is seen.
    QByteArray folder = encodeFileName(moviePath);
    if (!folder.startsWith('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            folder.prepend(QByteArray(cwd) + '/');
    }
    // The movie's own name is cut off, and a movie at "/game.swf" leaves "", which becomes "/".
    folder.truncate(std::max<qsizetype>(folder.lastIndexOf('/'), 0));
    if (folder.isEmpty())
        folder = "/";
    m_folder = folder;
    m_own = MovieFileRoot::open(folder);
    const QByteArray home = realHome();
    // A folder that cannot be opened counts as home-or-above, so every relative name or address is
    // then refused as Unreadable.
    m_inHomeOrAbove = !m_own || isHomeOrAbove(m_own->realPath(), home);

    // The nearest folder named as a host is the movie's host's; above the
    // home folder there is none.
    for (qsizetype end = folder.size(); end > 0;) {
        const qsizetype start = folder.lastIndexOf('/', end - 1) + 1;
        const QByteArray name = normalHost(QByteArrayView(folder).sliced(start, end - start));
        if (isHostName(name)) {
            const QByteArray hostFolder = folder.left(end);
            if (!isHomeOrAbove(realPathOf(hostFolder), home) && start > 0) {
                m_ownHost = name;
                m_ownHostFolder = hostFolder;
            }
            break;
        }
        // end moves to the slash before this name; at the leading slash it becomes 0 and the loop
        // ends.
        end = start - 1;
    }
}

MovieFileRootRef MovieFileRules::hostFolder(const QByteArray& host) const
{
    // Every lookup is cached per host in m_hosts for the life of the rules object, failed ones
    // included as null.
    if (const auto known = m_hosts.constFind(host); known != m_hosts.cend())
        return *known;
    MovieFileRootRef root;
    if (host == m_ownHost) {
        root = MovieFileRoot::open(m_ownHostFolder);
    } else {
        // Beside the movie's host: a folder (not a link) named as the host.
        if (!m_mirror)
            m_mirror = MovieFileRoot::open(m_ownHostFolder.left(std::max<qsizetype>(m_ownHostFolder.lastIndexOf('/'), 1)));
        if (m_mirror) {
            struct stat info {};
            QByteArray name;
            // An exact folder name that is not a link is tried first. Otherwise the listing is
            // scanned for a name that normalises to the host, skipping names that begin with a
            // dot.
            if (::fstatat(m_mirror->fd(), host.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
                name = host;
            } else if (DIR* listing = ::fdopendir(::openat(m_mirror->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
                // Spelt otherwise: "Games.Example.org", "example.org."
                while (const dirent* entry = ::readdir(listing)) {
                    if (entry->d_name[0] != '.' && normalHost(entry->d_name) == host
                        && ::fstatat(m_mirror->fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISDIR(info.st_mode)) {
                        name = entry->d_name;
                        break;
                    }
                }
                ::closedir(listing);
            }
            if (!name.isEmpty())
                root = MovieFileRoot::openIn(*m_mirror, name);
        }
    }
    // A host folder that resolves to home or above is dropped, so a dump laid out there still
    // cannot reach the user's files.
    if (root && isHomeOrAbove(root->realPath(), realHome()))
        root = nullptr;
    m_hosts.insert(host, root);
    return root;
}

// An address "//authority/path" (the scheme already taken off), answered
// from the folder of its host in the dump the movie lies in.
MovieFileAnswer MovieFileRules::lookUpAddress(QByteArrayView address) const
{
    if (!address.startsWith("//"))
        return refused(MovieFileRefusal::NetworkAddress);
    address = address.sliced(2);
    const qsizetype slash = address.indexOf('/');
    // The authority ends at the first '/'. The path keeps its leading '/', which lookUp treats as
    // an empty segment.
    QByteArrayView authority = slash < 0 ? address : address.first(slash);
    const QByteArrayView path = slash < 0 ? QByteArrayView() : address.sliced(slash);
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority = authority.sliced(at + 1);
    const QByteArray hostAndPort = normalHost(authority);
    const QByteArray host = hostAndPort.left(hostAndPort.indexOf(':') < 0 ? hostAndPort.size() : hostAndPort.indexOf(':'));
    // The port is checked along with the host, so a malformed port refuses the address outright.
    if (!isHostName(hostAndPort))
        return refused(MovieFileRefusal::NetworkAddress);
    // The same home guard as for relative names. It is checked only after the address is known to
    // be well formed, so a bad address is reported as such.
    if (m_inHomeOrAbove)
        return refused(m_own ? MovieFileRefusal::HomeFolder : MovieFileRefusal::Unreadable);
    if (m_ownHost.isEmpty())
        return refused(MovieFileRefusal::NetworkAddress);
    // A folder for the port first (mirrors add a port that is not the default), then the host's.
    for (const QByteArray& wanted : {hostAndPort, host}) {
        if (const MovieFileRootRef root = hostFolder(wanted))
            return lookUpEscaped(root, path);
    }
    return refused(MovieFileRefusal::NetworkAddress);
}

MovieFileAnswer MovieFileRules::resolve(QByteArrayView request) const
{
    QByteArray text(request.data(), request.size());
    // Backslashes count as separators, so "..\x" climbs like "../x".
    text.replace('\\', '/');
    // Either '?' or '#' ends the name, so "a.swf#x?y" becomes "a.swf".
    if (const qsizetype end = text.indexOf('?'); end >= 0)
        text.truncate(end);
    if (const qsizetype end = text.indexOf('#'); end >= 0)
        text.truncate(end);
    // An empty name, such as "?x", or one holding a NUL is BadName.
    if (text.isEmpty() || text.contains('\0'))
        return refused(MovieFileRefusal::BadName);

    // A scheme-relative "//host/path" is treated like an http address.
    if (text.startsWith("//"))
        return lookUpAddress(text);
    if (const qsizetype length = schemeLength(text)) {
        const QByteArray scheme = text.first(length - 1).toLower();
        if (scheme == "http" || scheme == "https")
            return lookUpAddress(QByteArrayView(text).sliced(length));
        return refused(MovieFileRefusal::OtherScheme);
    }
    // Absolute names, an escaped leading '/' included, are OutsideFolder, since only the movie's
    // folder answers plain names.
    if (text.startsWith('/') || text.startsWith("%2f") || text.startsWith("%2F"))
        return refused(MovieFileRefusal::OutsideFolder);
    if (m_inHomeOrAbove)
        return refused(m_own ? MovieFileRefusal::HomeFolder : MovieFileRefusal::Unreadable);
    return lookUpEscaped(m_own, text);
}

MovieFileAnswer MovieFileRules::itself() const
{
    MovieFileAnswer missing;
    missing.outcome = MovieFileOutcome::Missing;
    missing.refusal = MovieFileRefusal::None;
    missing.path = m_moviePath;
    char resolved[PATH_MAX];
    // Every link on the movie's path is resolved first, and the final name is then opened in its
    // real folder without following links. ENOENT and ENOTDIR give Missing, and any other failure
    // here is Unreadable.
    if (!::realpath(encodeFileName(m_moviePath).constData(), resolved))
        return errno == ENOENT || errno == ENOTDIR ? missing : refused(MovieFileRefusal::Unreadable);
    const QByteArray real(resolved);
    const qsizetype slash = real.lastIndexOf('/');
    // A file directly under "/" has its slash at 0 and so uses "/" as its folder.
    const MovieFileRootRef root = MovieFileRoot::open(slash > 0 ? real.left(slash) : QByteArray("/"));
    if (!root)
        return refused(MovieFileRefusal::Unreadable);
    const QByteArray name = real.sliced(slash + 1);
    const UserFile file = openUserFileBeneath(root->fd(), name, {.followLinks = false, .statOnly = true});
    if (file.refusal.error == ENOENT)
        return missing;
    if (!file.isOpen())
        return refused(file.refusal.error == 0 ? MovieFileRefusal::NotRegularFile : MovieFileRefusal::Unreadable);
    if (file.info.st_size > kMaxMovieFileBytes)
        return refused(MovieFileRefusal::TooLarge);
    MovieFileAnswer found;
    found.outcome = MovieFileOutcome::Found;
    found.refusal = MovieFileRefusal::None;
    found.path = decodeFileName(real);
    found.size = file.info.st_size;
    found.root = root;
    found.relative = name;
    // The real name is the same as the asked one here, because the path was resolved above.
    found.realRelative = name;
    found.device = file.info.st_dev;
    found.inode = file.info.st_ino;
    return found;
}

MovieFileAnswer resolveMovieFile(const QString& moviePath, QByteArrayView request)
{
    // Each call builds fresh rules, so the folder is opened and the host search redone every time,
    // and hostFolder's cache does not carry over.
    return MovieFileRules(moviePath).resolve(request);
}

MovieFileAnswer movieItself(const QString& moviePath)
{
    return MovieFileRules(moviePath).itself();
}

int openMovieFile(MovieFileAnswer& answer)
{
    // Only a Found answer with a root can be opened; anything else gives -1 and leaves the answer
    // unchanged.
    if (!answer.found() || !answer.root)
        return -1;
    // The real path is known: any link on it now was put there since.
    UserFile file = openUserFileBeneath(answer.root->fd(), answer.realRelative, {.followLinks = false, .refuseHidden = true});
    const int error = file.refusal.error;
    // Absence now turns the answer Missing while keeping its path and root.
    if (error == ENOENT || error == ENOTDIR) {
        // Gone since: missing, still saying where it was looked for.
        answer.outcome = MovieFileOutcome::Missing;
        answer.refusal = MovieFileRefusal::None;
        answer.size = 0;
        return -1;
    }
    if (!file.isOpen()) {
        // The answer is replaced outright, losing its path and root, once the file can no longer
        // be opened as it was found.
        answer = refused(file.refusal.hidden ? MovieFileRefusal::Hidden
                         : error == 0        ? MovieFileRefusal::NotRegularFile
                         : error == ELOOP || error == EXDEV ? MovieFileRefusal::LinkOutside
                                                            : MovieFileRefusal::Unreadable);
        return -1;
    }
    // A different device or inode means another file now has the name, so the answer is Replaced
    // even when that file is a regular one.
    if (quint64(file.info.st_dev) != answer.device || quint64(file.info.st_ino) != answer.inode) {
        answer = refused(MovieFileRefusal::Replaced);
        return -1;
    }
    // The size is checked again, since the file may have grown after lookUp.
    if (file.info.st_size > kMaxMovieFileBytes) {
        answer = refused(MovieFileRefusal::TooLarge);
        return -1;
    }
    answer.size = file.info.st_size;
    // The descriptor is released to the caller, who then owns it, and answer.size now reflects the
    // opened file.
    return file.fd.release();
}

} // namespace brindlex
