#pragma once

// What goes where in the two packages a game leaves in.
//
// A player bundle (".ruf"): ruffle-bundle.toml, a [bundle] table with `name`
// and `url`, and content/, which the movie sees as file:///. The movie's place
// there is the `url`: content/games.example.org/arcade/start.swf is
// file:///games.example.org/arcade/start.swf. (The player's format as its
// repository describes it in frontend-utils/src/bundle/README.md.)
//
// An archive curation: meta.yaml, content/ laid out by host as the game was
// served (content/games.example.org/arcade/start.swf, launched as
// http://games.example.org/arcade/start.swf), and the pictures logo.png and
// ss.png. A game with no known address goes under the archive's host for
// local files: content/localflash/game.swf, launched as
// http://localflash/game.swf. meta.yaml holds every field of the archive's
// format, empty where this program cannot know the answer.

#include "package/GameFiles.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace brindlex {

enum class PackageKind { PlayerBundle, Curation };

struct PackageText {
    QByteArray name;
    QByteArray bytes;
};

struct PackageLayout {
    std::vector<PackageText> texts;                  // the metadata files and pictures
    std::vector<std::pair<QByteArray, PackedFile>> files; // entry name, file on disk
};

// The host under which a game with no known address is kept.
inline constexpr char kLocalFilesHost[] = "localflash";

// The address an archive launches the game at: http://HOST/PATH, escaped.
[[nodiscard]] QByteArray launchAddress(const GameFiles& game);
// ruffle-bundle.toml for the game.
[[nodiscard]] QByteArray playerBundleToml(const GameFiles& game);
// meta.yaml for the game; `notes` goes into Curation Notes.
[[nodiscard]] QByteArray curationMeta(const GameFiles& game, const QString& notes);
// What a curation's notes say of the files that are not in it.
[[nodiscard]] QString curationNotes(const GameFiles& game, const QString& picturesNote);

struct Pictures {
    QByteArray logo; // PNG; empty when none could be drawn
    QByteArray screenshot;
};

[[nodiscard]] PackageLayout layoutOf(const GameFiles& game, PackageKind kind, const Pictures& pictures,
                                     const QString& picturesNote);

} // namespace brindlex
