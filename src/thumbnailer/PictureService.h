#pragma once

// The per-user picture service: the thumbnailer run that finds none starts
// one, which keeps the engine and its player warm for the runs that follow
// (a file manager opening a folder runs one per movie) and ends itself when
// no run has asked for a while. It listens on an abstract local socket named
// after the user, the session and the build (nothing on disk; a run with no
// session, as in a sandbox, has none), answers only the user's own
// processes, and a run checks that the service is the user's own too. It reads the movie
// and draws it; the run writes OUTPUT. A run that cannot reach it, or that it
// fails (it ends, or does not answer in time), draws the movie by itself.

#include "controls/PreviewEngine.h"

#include <QImage>
#include <optional>

namespace brindlex {

class PreviewModule;

// What the service made of a movie.
struct ServiceAnswer {
    ThumbnailOutcome outcome = ThumbnailOutcome::EngineStopped;
    QImage picture;
};

// Asks the user's service for `request`, starting the service (this program
// with --serve) when none answers and `mayStart`. nullopt when no service
// could be had or it gave no answer within `waitMs`.
[[nodiscard]] std::optional<ServiceAnswer> askPictureService(const ThumbnailRequest& request, bool mayStart,
                                                             int waitMs);

// Runs the service until it has been idle for `idleMs`; the exit status.
// Ends at once when another service of the user's is listening already.
int runPictureService(PreviewModule& module, int idleMs);

} // namespace brindlex
