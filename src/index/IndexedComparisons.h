#pragma once
// The duplicates comparison's memory, kept in the movie index: what a run
// learns of each file is gathered here and written when the run is over.

#include "collection/Duplicates.h"
#include "index/MovieIndex.h"

#include <QHash>
#include <mutex>

namespace brindlex {

class IndexedComparisons : public ComparisonMemory {
public:
    explicit IndexedComparisons(MovieIndex& index) : m_index(index) {}
    [[nodiscard]] LearntComparison recall(const MovieFile& file) override;
    void learn(const MovieFile& file, const LearntComparison& learnt) override;
    // Hands what was learnt to the index.
    void keep();

private:
    struct Known {
        FileStamp stamp;
        QByteArray path;
        LearntComparison learnt;
        bool changed = false;
    };
    Known& knownLocked(const MovieFile& file);

    MovieIndex& m_index;
    std::mutex m_mutex;
    QHash<QByteArray, Known> m_known; // by path
};

[[nodiscard]] QByteArray encodeComparison(const LearntComparison& learnt);
[[nodiscard]] std::optional<LearntComparison> decodeComparison(const QByteArray& bytes);

} // namespace brindlex
