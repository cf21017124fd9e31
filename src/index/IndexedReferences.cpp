#include "index/IndexedReferences.h"

#include "index/FactsCodec.h"
#include "platform/FileSystemName.h"

namespace brindlex {

namespace {

// 2: the count of names left out past the collector's limit.
constexpr quint64 kScanVersion = 2;

// Every field of a scan is kept below: one added to the scan must be kept
// too, or a remembered scan would lack it.
struct KeptScanFields {
    std::vector<MovieReference> references;
    qsizetype strings;
    qsizetype leftOut;
    MovieState state;
};
static_assert(sizeof(MovieReferenceScan) == sizeof(KeptScanFields) && sizeof(MovieReference) == sizeof(QByteArray) + 8,
              "a field of the reference scan that the index does not keep");

} // namespace

QByteArray encodeReferenceScan(const MovieReferenceScan& scan)
{
    FactsWriter out;
    out.unsignedNumber(kScanVersion);
    out.unsignedNumber(quint64(scan.state));
    out.signedNumber(scan.strings);
    out.signedNumber(scan.leftOut);
    out.unsignedNumber(scan.references.size());
    for (const MovieReference& reference : scan.references) {
        out.unsignedNumber(quint64(reference.kind));
        out.bytes(reference.text);
    }
    return out.result();
}

std::optional<MovieReferenceScan> decodeReferenceScan(const QByteArray& bytes)
{
    return decodeValue(bytes, kScanVersion, [&bytes](FactsReader& in) {
        MovieReferenceScan scan;
        scan.state = MovieState(in.unsignedNumber(2));
        scan.strings = in.signedNumber();
        scan.leftOut = in.signedNumber();
        // Each reference takes two bytes at least: a count beyond that is damage.
        const quint64 count = in.unsignedNumber(quint64(bytes.size()));
        for (quint64 i = 0; i < count && !in.failed(); ++i) {
            const auto kind = ReferenceKind(in.unsignedNumber(1));
            scan.references.push_back({in.bytes(), kind});
        }
        return scan;
    });
}

std::optional<MovieReferenceScan> scanMovieReferences(MovieIndex* index, QFile& file, const QString& path)
{
    const std::optional<FileStamp> before = index ? fileStamp(file) : std::nullopt;
    const QByteArray name = encodeFileName(path);
    if (before) {
        if (const std::optional<QByteArray> value = index->recall(name, *before, MovieIndex::Part::Refs)) {
            if (std::optional<MovieReferenceScan> scan = decodeReferenceScan(*value))
                return scan;
        }
    }
    std::optional<MovieReferenceScan> scan = ScanMovieReferences(file);
    // Not kept when it failed: no movie and a read error look alike here.
    if (scan && before && file.error() == QFileDevice::NoError && fileStamp(file) == before)
        index->remember(name, *before, MovieIndex::Part::Refs, encodeReferenceScan(*scan));
    return scan;
}

} // namespace brindlex
