#pragma once
// What find --content's probe found of each file (a movie, where, in which
// form; or no movie), kept in the movie index for both ways of probing (with
// and without projectors), so that a walk over unchanged files opens none.

#include "collection/ContentSearch.h"
#include "index/MovieIndex.h"

namespace brindlex {

class IndexedProbes : public ProbeMemory {
public:
    explicit IndexedProbes(MovieIndex& index) : m_index(index) {}
    [[nodiscard]] std::optional<ContentProbe> recall(const QByteArray& path, const FileStamp& stamp,
                                                     bool projectors) override;
    void learn(const QByteArray& path, const FileStamp& stamp, bool projectors, const ContentProbe& probe) override;

private:
    MovieIndex& m_index;
};

// Both ways' probes, either of them unknown.
struct LearntProbes {
    std::optional<ContentProbe> plain;
    std::optional<ContentProbe> withProjectors;
};
[[nodiscard]] QByteArray encodeProbes(const LearntProbes& probes);
[[nodiscard]] std::optional<LearntProbes> decodeProbes(const QByteArray& bytes);

} // namespace brindlex
