#include "cli/Commands.h"

namespace brindlex::cli {

// Not built yet: the page it belongs to is still on its way.
int runPlaylist(CliContext& context, const QStringList&)
{
    context.reportError(QStringLiteral("'playlist' is not available yet"));
    return kUsage;
}

} // namespace brindlex::cli
