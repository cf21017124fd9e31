/*
 * Runs the content search for a command, reporting each unreadable entry and an unreadable folder
 * on standard error.
 */
#include "cli/ContentWalk.h"

#include "platform/AppError.h"

namespace brindlex::cli {

bool walkMoviesByContent(const CliContext& context, const QString& folder, bool projectors,
                         const std::function<void(const FoundByContent&)>& found, ProbeMemory* memory)
{
    bool allRead = true;
    const bool listed = FindMoviesByContent(folder, projectors, found, [&](const WalkEntry& entry) {
        context.reportError(AppError::cannotOpenFile(entry.text()).message());
        allRead = false;
    }, {}, memory);
    if (!listed)
        context.reportError(AppError::cannotOpenFile(folder).message());
    // Either an unlisted folder or any unreadable entry makes the result false.
    return listed && allRead;
}

} // namespace brindlex::cli
