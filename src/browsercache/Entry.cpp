/*
 * Picks the reader for an entry file and holds the parsing helpers that both readers share: a
 * status-line parser, a header lookup, and the file-name part of an address.
 */
#include "browsercache/Entry.h"

#include "browsercache/Chromium.h"
#include "browsercache/Firefox.h"
#include "platform/DeviceRead.h"

namespace brindlex {

std::optional<CachedBody> ReadCacheEntry(QIODevice& file, qint64 size)
{
    // Never decided by the file's first bytes alone: a Firefox entry begins
    // with the body, whatever it is.
    const std::optional<QByteArray> magic = readExactlyAt(file, 0, std::min<qint64>(size, 8));
    // A failed read stops here. A file shorter than 8 bytes yields fewer bytes, never matches the
    // magic, and goes to the Firefox reader.
    if (!magic)
        return std::nullopt;
    if (*magic == QByteArrayView(kChromiumInitialMagic, 8))
        return ReadChromiumCacheEntry(file, size);
    return ReadFirefoxCacheEntry(file, size);
}

int HttpStatusCode(QByteArrayView statusLine)
{
    if (!statusLine.startsWith("HTTP/"))
        return 0;
    const qsizetype space = statusLine.indexOf(' ');
    // Exactly three digits must follow the first space, and then the line must end or a space must
    // come: "HTTP/1.1 200 OK" gives 200, "HTTP/1.1 2000" gives 0.
    if (space < 0 || statusLine.size() < space + 4)
        return 0;
    const QByteArrayView code = statusLine.sliced(space + 1, 3);
    int value = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    if (statusLine.size() > space + 4 && statusLine[space + 4] != ' ')
        return 0;
    return value;
}

QByteArray HttpHeaderValue(const QList<QByteArray>& lines, QByteArrayView name)
{
    QByteArray value;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, such as the status line, never match; an absent header leaves the
        // value empty.
        if (colon < 0 || line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!value.isEmpty())
            value += ", ";
        value += line.mid(colon + 1).trimmed();
    }
    return value;
}

QByteArray LastUrlSegment(const QByteArray& url)
{
    QByteArray rest = url;
    for (char end : {'?', '#'}) {
        if (rest.indexOf(end) >= 0)
            rest.truncate(rest.indexOf(end));
    }
    QByteArray host;
    const qsizetype scheme = rest.indexOf("://");
    if (scheme >= 0) {
        rest = rest.mid(scheme + 3);
        const qsizetype slash = rest.indexOf('/');
        host = slash >= 0 ? rest.left(slash) : rest;
        rest = slash >= 0 ? rest.mid(slash) : QByteArray();
        // No credentials and no port in a file name.
        if (host.contains('@'))
            host = host.mid(host.lastIndexOf('@') + 1);
        if (!host.startsWith('[') && host.contains(':'))
            host.truncate(host.indexOf(':'));
    }
    const QByteArray segment = rest.mid(rest.lastIndexOf('/') + 1);
    return segment.isEmpty() ? host : segment;
}

} // namespace brindlex
