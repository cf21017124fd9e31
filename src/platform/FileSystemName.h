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
#include <optional>
#include <sys/stat.h>

namespace brindlex {

[[nodiscard]] QString decodeFileName(const char* bytes, qsizetype size);
[[nodiscard]] QString decodeFileName(const QByteArray& bytes);
// A surrogate that decoding cannot produce becomes U+FFFD, as Qt does.
[[nodiscard]] QByteArray encodeFileName(const QString& name);

// Whether `name` holds a byte that decoding escaped. Qt's own classes that
// take a name (QFileInfo, QSaveFile, QFile::setFileName) cannot reach it.
[[nodiscard]] bool holdsUndecodedBytes(const QString& name);

// `name` as text to show or to put in a document that must be valid text:
// each escaped byte becomes U+FFFD, as Qt shows such a name.
[[nodiscard]] QString fileNameForDisplay(const QString& name);

// The functions below take `path` as decodeFileName spells it and reach names
// that are not UTF-8, unlike Qt's classes.

// Opens `path` for reading into `file`. Both open only a regular file and
// never block (defined with the open helper, UserFile.cpp).
[[nodiscard]] bool openForReading(QFile& file, const QString& path);
// Opens the existing file `path` for reading and writing in place; never creates one.
[[nodiscard]] bool openForUpdate(QFile& file, const QString& path);

// What one stat() of `path` says, links followed; all false when it cannot be stat'ed.
struct FileStatus {
    bool exists = false;
    bool isFile = false;   // a regular file
    bool isFolder = false;
    bool ownerMayWrite = false; // the owner's write bit
};
[[nodiscard]] FileStatus fileStatus(const QString& path);

// Which file a name stands for and the state of its content, to tell whether
// it was replaced or written since it was read: the same stamp means the same
// file, not changed in between as far as the file system can say. The change
// time is what settles it: a write moves it, and unlike the modification time
// no user can put it back.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// Of `path`, links followed; nullopt when it cannot be stat'ed.
[[nodiscard]] std::optional<FileStamp> fileStamp(const QString& path);
// Of an open file.
[[nodiscard]] std::optional<FileStamp> fileStamp(const QFile& file);
// Of what a stat() call has just said.
[[nodiscard]] FileStamp fileStamp(const struct stat& info);

} // namespace brindlex
