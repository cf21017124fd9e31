/*
 * Counts how often each movie file name was requested, keeping each name's latest answer. It lists
 * up to kMaxListed distinct names and only counts requests beyond that. The name-to-row index must
 * be kept in step with the list, which is why clear empties both.
 */
#include "movie/MovieFileRequests.h"

#include <algorithm>

namespace brindlex {

void MovieFileRequestLog::record(const QString& name, const MovieFileAnswer& answer)
{
    if (const auto row = m_rows.constFind(name); row != m_rows.cend()) {
        MovieFileRequest& request = m_listed[*row];
        ++request.times;
        // A repeated request keeps its first row but takes the newest answer.
        request.answer = answer;
        return;
    }
    if (m_listed.size() >= kMaxListed) {
        // A name that did not fit is never indexed, so each of its repeats adds to the unlisted
        // count again.
        ++m_unlisted;
        return;
    }
    m_rows.insert(name, m_listed.size());
    m_listed.append({name, answer, 1});
}

void MovieFileRequestLog::clear()
{
    m_listed.clear();
    m_rows.clear();
    m_unlisted = 0;
}

qsizetype MovieFileRequestLog::count(MovieFileOutcome outcome) const
{
    // Only listed names are counted, each by its latest answer, not by the number of requests.
    return std::count_if(m_listed.cbegin(), m_listed.cend(),
                         [outcome](const MovieFileRequest& r) { return r.answer.outcome == outcome; });
}

} // namespace brindlex
