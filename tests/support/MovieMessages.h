#pragma once

// Short stand-ins for the language file's messages about movies, for the
// tests of the movie code to compare against; any other key comes back as it is.

#include "platform/MessageLookup.h"

#include <QString>

namespace brindlex::test {

inline QString movieMessage(const QString& key)
{
    if (key == QLatin1String("NotFlash"))
        return QStringLiteral("not a movie: %s");
    if (key == QLatin1String("InvalidNum"))
        return QStringLiteral("bad rate");
    if (key == QLatin1String("MovieChanged"))
        return QStringLiteral("changed: %s");
    return key;
}

inline const MessageLookup kMovieMessages = movieMessage;

} // namespace brindlex::test
