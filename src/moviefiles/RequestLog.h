#pragma once

// What a movie asked for while it played, for the page to show: each name
// once, with what became of it, and a count of the times it was asked.

#include "platform/MessageLookup.h"
#include "moviefiles/Rules.h"

#include <QHash>
#include <QList>
#include <QString>

namespace brindlex {

struct MovieFileRequest {
    QString name; // as the movie asked, for showing
    MovieFileAnswer answer;
    qint64 times = 1;
};

class MovieFileRequestLog {
public:
    // A loader that asks for new names in a loop fills no more than this;
    // what comes after is only counted.
    static constexpr qsizetype kMaxListed = 1000;

    // Records one request; a name asked again keeps its row and takes the
    // latest answer.
    void record(const QString& name, const MovieFileAnswer& answer);
    void clear();

    [[nodiscard]] const QList<MovieFileRequest>& listed() const { return m_listed; }
    // Listed names with that outcome.
    [[nodiscard]] qsizetype count(MovieFileOutcome outcome) const;
    // Requests for names past the cap, not listed.
    [[nodiscard]] qint64 unlisted() const { return m_unlisted; }
    [[nodiscard]] bool isEmpty() const { return m_listed.isEmpty() && m_unlisted == 0; }

private:
    QList<MovieFileRequest> m_listed;
    QHash<QString, qsizetype> m_rows;
    qint64 m_unlisted = 0;
};

// What each movie asked for in this program's previews since it started, by
// the movie's path: a game's package takes the files its movies asked for
// while they played. Names as the movie asked, each once, at most
// MovieFileRequestLog::kMaxListed per movie. Safe from any thread.
void recordAskedFor(const QString& movie, const QByteArray& name);
[[nodiscard]] QList<QByteArray> askedForSinceStart(const QString& movie);

// One line for the page: "Asked for 3 files: 2 found, 1 missing" (outcomes
// with no file left out); "" when nothing was asked.
[[nodiscard]] QString movieFilesSummary(const MovieFileRequestLog& log, const MessageLookup& messages);
// What became of one request: "found", "missing", "refused: outside the movie's folder"...
[[nodiscard]] QString movieFileResult(const MovieFileAnswer& answer, const MessageLookup& messages);

} // namespace brindlex
