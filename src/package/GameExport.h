#pragma once

// One game out as one package: gathered, laid out, written whole; and the
// names of the packages a batch writes.

#include "package/GameFiles.h"
#include "package/PackageLayout.h"
#include "platform/MessageLookup.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace brindlex {

struct ExportOptions {
    PackageKind kind = PackageKind::PlayerBundle;
    bool wholeFolders = false;
    QString thumbnailer; // the program that draws a curation's pictures
};

struct ExportReport {
    QString target;
    GameFiles game;      // what was packed, and what was left out
    QString picturesNote; // a curation without pictures says why
};

// Writes the package of `movie` at `target` (absolute). `askedFor`: what the
// movie asked for while it played. Raises AppError, leaving no package.
[[nodiscard]] ExportReport exportGame(const QString& movie, const QString& target, const ExportOptions& options,
                                      const QList<QByteArray>& askedFor, const MessageLookup& messages);

// One package of a batch: its report, or the message of its failure.
struct ExportOutcome {
    QString movie;
    std::optional<ExportReport> report;
    QString error;
};

// Exports each movie to its target in turn, each with what it asked for in
// this program's previews since start; `done` hears of each as it ends. Stops
// between packages when `stop` is requested. A failure fails that package
// alone.
std::vector<ExportOutcome> exportGames(const QStringList& movies, const QStringList& targets,
                                       const ExportOptions& options, const MessageLookup& messages,
                                       const std::function<void(const ExportOutcome&, qsizetype index)>& done,
                                       std::stop_token stop = {});

// Where each movie's package goes. One movie: `out` itself, or NAME.ruf
// (.zip for a curation) in `folder` when `out` is empty. Several: NAME.ruf in
// `out` (or in `folder`), names made unique.
[[nodiscard]] QStringList packageTargets(const QStringList& movies, const QString& out, PackageKind kind,
                                         const QString& folder);

} // namespace brindlex
