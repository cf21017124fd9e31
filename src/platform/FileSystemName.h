#pragma once

// File names between the file system and QString.
//
// On Linux a name is any string of bytes but '/' and NUL; it need not be
// UTF-8. Qt turns the bytes it cannot decode into U+FFFD, so such a name can
// be shown but never found again. These functions keep every byte: valid UTF-8
// is decoded as usual, and each byte that is not part of a valid sequence
// becomes the lone surrogate U+DC80 + (byte - 0x80) (the "surrogate escape"
// that Python uses for the same purpose). Encoding turns those surrogates
// back into the bytes, so decode followed by encode gives back every name
// exactly. Valid UTF-8 never holds a surrogate, so no two names meet.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace brindlex {

[[nodiscard]] QString decodeFileName(const char* bytes, qsizetype size);
[[nodiscard]] QString decodeFileName(const QByteArray& bytes);
// A surrogate that decoding cannot produce becomes U+FFFD, as Qt does.
[[nodiscard]] QByteArray encodeFileName(const QString& name);

// Opens `path` (as decodeFileName spells it) for reading into `file`. Unlike
// QFile::setFileName + open, it reaches names that are not UTF-8.
[[nodiscard]] bool openForReading(QFile& file, const QString& path);

} // namespace brindlex
