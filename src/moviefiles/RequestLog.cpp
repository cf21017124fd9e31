/*
 * Keeps the log of files a movie asked for during one preview and turns it into text for the page.
 * A separate record shared by the whole process, guarded by a mutex, holds the names each movie
 * path asked for since the program started. MovieFileRequestLog keeps one row per name in the
 * order first asked, with a hash from name to row index for repeats. Past the cap it counts new
 * names instead of listing them.
 */
#include "moviefiles/RequestLog.h"

#include "platform/MessageFormat.h"

#include <QStringList>
#include <algorithm>
#include <mutex>

namespace brindlex {

namespace {

struct AskedFor {
    std::mutex lock;
    QHash<QString, QList<QByteArray>> names;
};

// A function-local static, so the record is built on first use and the language makes its
// construction thread-safe.
AskedFor& askedFor()
{
    static AskedFor record;
    return record;
}

} // namespace

void recordAskedFor(const QString& movie, const QByteArray& name)
{
    AskedFor& record = askedFor();
    const std::lock_guard guard(record.lock);
    // operator[] creates an empty list for a movie not seen before. A name already present, or one
    // past the cap, is dropped, so the list keeps the order in which names were first asked.
    QList<QByteArray>& names = record.names[movie];
    if (names.size() < MovieFileRequestLog::kMaxListed && !names.contains(name))
        names << name;
}

QList<QByteArray> askedForSinceStart(const QString& movie)
{
    AskedFor& record = askedFor();
    const std::lock_guard guard(record.lock);
    return record.names.value(movie);
}

void MovieFileRequestLog::record(const QString& name, const MovieFileAnswer& answer)
{
    // A repeat updates its own row in place. Rows are only appended or cleared together with
    // m_rows, so the stored indices stay valid.
    if (const auto row = m_rows.constFind(name); row != m_rows.cend()) {
        MovieFileRequest& request = m_listed[*row];
        ++request.times;
        request.answer = answer;
        return;
    }
    // Past the cap only new names go into m_unlisted; repeats of names already listed still count
    // in their rows.
    if (m_listed.size() >= kMaxListed) {
        ++m_unlisted;
        return;
    }
    // The index is taken before the append, so it is the new row's position.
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
    // Only listed rows are counted, because requests past the cap keep no outcome.
    return std::count_if(m_listed.cbegin(), m_listed.cend(),
                         [outcome](const MovieFileRequest& r) { return r.answer.outcome == outcome; });
}

QString movieFilesSummary(const MovieFileRequestLog& log, const MessageLookup& messages)
{
    if (log.isEmpty())
        return {};
    const qsizetype files = log.listed().size();
    // The singular message is used only for exactly one listed name with nothing past the cap.
    // Otherwise the count is shown, with a '+' when names were left unlisted, as in "1000+".
    QString text = files == 1 && log.unlisted() == 0
                       ? messages(QStringLiteral("MovieFilesAskedOne"))
                       : formatMessage(messages(QStringLiteral("MovieFilesAsked")),
                                       QString::number(files) + (log.unlisted() > 0 ? QStringLiteral("+") : QString()));
    QStringList parts;
    const std::pair<MovieFileOutcome, const char*> outcomes[] = {{MovieFileOutcome::Found, "MovieFilesFound"},
                                                                  {MovieFileOutcome::Missing, "MovieFilesMissing"},
                                                                  {MovieFileOutcome::Refused, "MovieFilesRefused"}};
    for (const auto& [outcome, key] : outcomes) {
        if (const qsizetype n = log.count(outcome))
            parts.append(formatMessage(messages(QLatin1String(key)), QString::number(n)));
    }
    // The parts follow the heading text directly, and the separator goes only between parts.
    return text + parts.join(messages(QStringLiteral("MovieFilesSeparator")));
}

QString movieFileResult(const MovieFileAnswer& answer, const MessageLookup& messages)
{
    switch (answer.outcome) {
    case MovieFileOutcome::Found:
        return messages(QStringLiteral("MovieFileFound"));
    case MovieFileOutcome::Missing:
        return messages(QStringLiteral("MovieFileMissing"));
    case MovieFileOutcome::Refused:
        break;
    }
    // Indexed by MovieFileRefusal's value, with the first entry standing for None. The
    // static_assert ties the table's length to the last value, Replaced, so a refusal added after
    // it without a message fails to compile.
    static const char* const reasons[] = {
        "MovieFileRefusedBadName",        // None: never refused without a reason; shown as a bad name
        "MovieFileRefusedBadName",        "MovieFileRefusedOutsideFolder",  "MovieFileRefusedLinkOutside",
        "MovieFileRefusedNotRegularFile", "MovieFileRefusedTooLarge",       "MovieFileRefusedNetworkAddress",
        "MovieFileRefusedOtherScheme",    "MovieFileRefusedUnreadable",     "MovieFileRefusedHidden",
        "MovieFileRefusedHomeFolder",     "MovieFileRefusedReplaced",
    };
    static_assert(std::size(reasons) == std::size_t(MovieFileRefusal::Replaced) + 1);
    return messages(QLatin1String(reasons[int(answer.refusal)]));
}

} // namespace brindlex
