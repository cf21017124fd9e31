#include "cli/Commands.h"

namespace brindlex::cli {

// Not built yet: the page it belongs to is still on its way.
int runPatch(CliContext& context, const QStringList&)
{
    context.reportError(QStringLiteral("'patch' is not available yet"));
    return kUsage;
}

} // namespace brindlex::cli
