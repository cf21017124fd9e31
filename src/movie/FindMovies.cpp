#include "movie/FindMovies.h"

#include <QDirIterator>

namespace brindlex {

void FindMovies(const QString& folder, MovieRows& rows)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".swf")))
            rows.push_back({QString(), path});
    }
}

} // namespace brindlex
