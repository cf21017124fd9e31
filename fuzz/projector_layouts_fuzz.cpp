// Projectors are dropped onto the queue from anywhere. The input is a file's
// bytes, also tried with a Linux header and a movie signature placed at an
// end its ELF tables name. What must hold: a span found lies inside the file,
// ends at its end, and starts with an SWF signature.

#include "projector/Layouts.h"
#include "swf/Signature.h"

#include <QBuffer>
#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void check(const QByteArray& file)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    for (auto find : {FindLinux32ProjectorMovie, FindLinux64ProjectorMovie, FindLinuxProjectorMovie, FindMacPefProjectorMovie}) {
        const std::optional<MovieSpan> span = find(device, file.size());
        if (!span)
            continue;
        require(span->offset >= 0 && span->length >= 8);
        require(find == FindMacPefProjectorMovie ? span->offset + span->length == file.size() - 8
                                                 : span->offset + span->length == file.size());
        require(HasSwfSignature(file.mid(span->offset, 3)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    check(input);
    // The same bytes as a player with a movie attached after them, both layouts.
    const QByteArray movie = "FWS\x06\x10\x00\x00\x00" + QByteArray(8, '\0');
    QByteArray one = input, two = input;
    one += QByteArray("\x10\x00\x00\x00\x56\x34\x12\xFA", 8) + movie;
    two += QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00\x56\x34\x12\xFA\xFF\xFF\xFF\xFF", 16) + movie;
    check(one);
    check(two);
    check("Joy!peff" + input + movie + QByteArray("\x00\x00\x00\x10\xFA\x12\x34\x56", 8));
    return 0;
}
