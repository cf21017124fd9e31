// Projectors come from anywhere. The input is a claimed file size and the
// file's tail; the target checks what must hold for any trailer: a movie found
// lies wholly inside the file and ends right before the trailer, it is never
// empty, and reading the trailer from the device agrees with parsing it. The
// whole input is also located as a projector of any layout: the Windows
// trailer decides when it finds a movie or cannot be read, and only "no
// trailer" leaves room for another layout's movie, which lies inside the file
// and starts with a movie signature.

#include "projector/Trailer.h"
#include "swf/Signature.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>
#include <cstring>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Parsing alone, with a file size taken from the input (up to 2^40 bytes),
    // so that lengths near the 32-bit limit meet files both smaller and larger.
    if (size >= 5) {
        quint64 claimed = 0;
        std::memcpy(&claimed, data, 5);
        const qint64 fileSize = qint64(claimed);
        const QByteArrayView tail(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));
        const QByteArrayView last8 = tail.size() >= 8 ? tail.last(8) : tail;
        const LocatedMovie parsed = ParseWindowsTrailer(last8, fileSize);
        if (parsed.span) {
            require(parsed.span->length > 0);
            require(parsed.span->offset >= 0);
            require(parsed.span->offset + parsed.span->length == fileSize - kProjectorTrailerSize);
            require(qFromLittleEndian<quint32>(last8.data()) == kProjectorSignature);
        }
    }

    // The whole input as a file.
    QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    const LocatedMovie parsed = ParseWindowsTrailer(QByteArrayView(file).last(qMin<qsizetype>(8, file.size())),
                                                    file.size());
    const LocatedMovie read = LocateWindowsTrailer(device, file.size());
    require(read.span == parsed.span);
    require(read.span || read.failure == parsed.failure);
    if (parsed.span) {
        require(parsed.span->offset + parsed.span->length + kProjectorTrailerSize == file.size());
        require(parsed.span->length > 0);
    }

    const LocatedMovie located = LocateProjectorMovie(device, file.size());
    if (parsed.span || parsed.failure != LocateFailure::NotProjector) {
        require(located.span == parsed.span);
        require(located.span || located.failure == parsed.failure);
    } else if (located.span) {
        require(located.span->offset >= 0 && located.span->length > 0);
        require(located.span->offset + located.span->length <= file.size());
        require(HasSwfSignature(file.mid(located.span->offset, 3)));
    } else {
        require(located.failure == LocateFailure::NotProjector);
    }
    return 0;
}
