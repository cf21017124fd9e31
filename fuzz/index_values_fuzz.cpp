// The movie index is a file in the user's cache folder that anything running
// as the user can write: every value read from it is decoded as untrusted
// bytes. The input is one value, tried as each kind the index keeps (a
// movie's facts, a comparison's hashes, a reference scan, content probes). Beyond "no crash":
// a value that decodes encodes back to bytes that decode to the same value.

#include "index/FactsCodec.h"
#include "index/IndexedComparisons.h"
#include "index/IndexedProbes.h"
#include "index/IndexedReferences.h"

#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

template <typename Decode, typename Encode>
void roundTrip(const QByteArray& bytes, Decode decode, Encode encode)
{
    if (const auto value = decode(bytes)) {
        const QByteArray again = encode(*value);
        const auto back = decode(again);
        require(back.has_value());
        require(encode(*back) == again);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(bytes, decodeMovieFacts, encodeMovieFacts);
    roundTrip(bytes, decodeComparison, encodeComparison);
    roundTrip(bytes, decodeReferenceScan, encodeReferenceScan);
    roundTrip(bytes, decodeProbes, encodeProbes);
    return 0;
}
