/*
 * Reads and builds text/uri-list data as raw bytes. localPathsFromUriList splits the lines and
 * skips comments. localPath then accepts only file: URIs for this host, percent-decodes them with
 * percentDecoded and turns the bytes into a name with decodeFileName. fileUri and uriListFromPaths
 * go the other way, escaping each byte that keptInPath refuses.
 */
#include "platform/FileUrls.h"

#include "platform/FileSystemName.h"

#include <QMimeData>
#include <QSysInfo>
#include <optional>

namespace brindlex {

namespace {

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

} // namespace

std::optional<QByteArray> percentDecoded(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // The check i + 2 < size makes sure both digits exist: "%4" at the end or "%G1" gives
            // nullopt.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            // For example, "%2F" gives high 2 and low 15, so the byte 0x2F ('/'); "%00" is refused
            // just below.
            c = char(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return std::nullopt;
        bytes += c;
    }
    return bytes;
}

namespace {

bool isThisHost(QByteArrayView host)
{
    if (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    return host.compare(QSysInfo::machineHostName().toUtf8(), Qt::CaseInsensitive) == 0;
}

// The local path of one URI, or nullopt when it names no local file.
std::optional<QString> localPath(QByteArrayView uri)
{
    constexpr QByteArrayView scheme("file:");
    // A bare "file:" is refused, and the scheme is compared without case, so "FILE:" also counts.
    if (uri.size() <= scheme.size() || uri.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView rest = uri.sliced(scheme.size());
    // A query or a fragment does not belong to a file name; a sender that
    // meant the characters escapes them.
    if (rest.contains('?') || rest.contains('#'))
        return std::nullopt;
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0 || !isThisHost(rest.first(slash)))
            return std::nullopt;
        rest = rest.sliced(slash);
    }
    // "file:/tmp/a" without a host also arrives here; a relative form such as "file:a" is refused.
    if (!rest.startsWith('/'))
        return std::nullopt;
    const std::optional<QByteArray> bytes = percentDecoded(rest);
    if (!bytes)
        return std::nullopt;
    return decodeFileName(*bytes);
}

// What a file URI keeps as it is in a path, as GLib writes file URIs: file
// managers name a movie's thumbnail by the digest of that exact text.
bool keptInPath(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!$&'()*+,-./:=@_~").contains(c);
}

} // namespace

QStringList localPathsFromUriList(QByteArrayView uriList)
{
    QStringList paths;
    qsizetype at = 0;
    while (at < uriList.size()) {
        qsizetype end = at;
        // CR and LF each end a line, so a CRLF leaves an empty line, which is skipped below.
        while (end < uriList.size() && uriList[end] != '\n' && uriList[end] != '\r')
            ++end;
        const QByteArrayView line = uriList.sliced(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (std::optional<QString> path = localPath(line))
            paths.append(std::move(*path));
    }
    return paths;
}

QStringList localPathsOf(const QMimeData* data)
{
    if (data == nullptr || !data->hasFormat(QLatin1String(kUriListType)))
        return {};
    return localPathsFromUriList(data->data(QLatin1String(kUriListType)));
}

QByteArray fileUri(const QString& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray uri = "file://";
    for (const char c : encodeFileName(path)) {
        if (keptInPath(c)) {
            uri += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

QByteArray uriListFromPaths(const QStringList& paths)
{
    QByteArray list;
    for (const QString& path : paths) {
        list += fileUri(path);
        list += "\r\n";
    }
    return list;
}

} // namespace brindlex
