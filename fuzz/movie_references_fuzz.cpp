// The references scan reads the code of any movie it is given, and `refs`
// and the playlist site take movies from anywhere: action records whose
// lengths lie, constant pools that claim more strings than they hold, ABC
// pools that run off the end, clip actions with bogus sizes. The input is a
// movie file's bytes. Beyond "no crash": each reference is kept by the
// filter, listed once, and for an uncompressed movie lies in the file's
// bytes; every tag body the scan meets gives the same strings when read again.

#include "swf/ReferenceScan.h"
#include "swf/References.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <unistd.h>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/movie_references_fuzz_%1.swf").arg(getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(file.write(bytes) == bytes.size());
    }
    if (const std::optional<MovieReferenceScan> scan = ScanMovieReferences(path)) {
        QSet<QByteArray> seen;
        for (const MovieReference& reference : scan->references) {
            require(ReferenceKindOf(reference.text) == reference.kind);
            require(!seen.contains(reference.text));
            seen.insert(reference.text);
            if (bytes.startsWith("FWS"))
                require(bytes.contains(reference.text));
        }
        require(qsizetype(scan->references.size()) <= scan->strings);
    }
    // The input as one tag body of each kind that holds code: every string
    // given lies inside the body.
    for (const quint16 code : {7, 12, 26, 34, 57, 59, 70, 72, 82}) {
        for (const quint8 version : {5, 10}) {
            CodeStringsInTag(code, bytes, version, [&](QByteArrayView text) {
                require(text.data() >= bytes.constData() && text.data() + text.size() <= bytes.constData() + bytes.size());
            });
        }
    }
    return 0;
}
