#pragma once

// File URLs as drags carry them between programs: the MIME type
// "text/uri-list", one URI a line, lines ended by CRLF, lines that begin with
// "#" being comments. A file URL's path holds the file name's bytes, with
// every byte that is not plain ASCII (and some that are) written as %XX. A
// name that is not UTF-8 travels as its own bytes, so the bytes are turned
// into a path through FileSystemName and never through Qt's URL decoding,
// which would replace them.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <optional>

class QMimeData;

namespace brindlex {

inline constexpr char kUriListType[] = "text/uri-list";

// The local file paths named by the file URLs of `uriList`, in their order.
// Other URLs (another scheme, another host, a query or fragment, a broken
// escape, a zero byte) are left out without a word.
[[nodiscard]] QStringList localPathsFromUriList(QByteArrayView uriList);

// The bytes a percent-encoded path stands for, or nullopt for a broken
// escape ("%" not followed by two hex digits) or a zero byte, which no file
// name can hold.
[[nodiscard]] std::optional<QByteArray> percentDecoded(QByteArrayView text);

// The local paths of what is dragged or dropped; none when it carries no URLs.
[[nodiscard]] QStringList localPathsOf(const QMimeData* data);

// The file URI of the absolute path `path`, its bytes escaped as GLib escapes
// them (and so as file managers write it).
[[nodiscard]] QByteArray fileUri(const QString& path);

// `paths` as file URLs, each line ended by CRLF.
[[nodiscard]] QByteArray uriListFromPaths(const QStringList& paths);

} // namespace brindlex
