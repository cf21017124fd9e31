#pragma once

// Reading and writing in full. A read or write may move fewer bytes than
// asked (a signal, a pipe, a network file system, a decoder handing out what
// it has); these loop until all is moved, the input ends, or an error comes.

#include <QIODevice>
#include <QtGlobal>

namespace brindlex {

// Reads `size` bytes into `data`, at `offset` when it is 0 or more (the file
// position stays), otherwise from the file position. Returns how many were
// read, fewer only at the end of the input, or -1 on a read error (errno set).
[[nodiscard]] qint64 readFully(int fd, char* data, qint64 size, qint64 offset = -1);
// Writes all `size` bytes; false on an error (errno set; ENOSPC for a write
// that took nothing).
[[nodiscard]] bool writeAll(int fd, const char* data, qint64 size);

enum class CopyResult { Done, ReadFailed, WriteFailed };
// Copies `from`, from its file position to its end, into `to`; on a failure
// it says which side failed (errno set).
[[nodiscard]] CopyResult copyAll(int from, int to);

// The same through a device or a decoder: anything with
// `qint64 read(char*, qint64)` that gives 0 at its end and less on an error.
template <typename Source>
[[nodiscard]] qint64 readFully(Source& source, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = source.read(data + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

[[nodiscard]] bool writeAll(QIODevice& device, const char* data, qint64 size);

} // namespace brindlex
