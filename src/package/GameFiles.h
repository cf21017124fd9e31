#pragma once

// The files a game's package holds, gathered by the same rules as the preview
// and the playlist site (moviefiles/Rules.h): the movie, what the names in its
// code and in the code of the movies it loads find, what it asked for while it
// played in the preview, and with whole folders its folder's files. Nothing
// else is ever packed. Names that find nothing are kept for the report:
// missing ones, and those the rules refuse, with the reason.
//
// The layout a package keeps is the one the game was served in. A movie of a
// site dump (a folder named after its host above it, or files it loads by full
// address from host folders beside it) keeps its host folders; any other game
// keeps its own folder:
//
//   dump/games.example.org/arcade/start.swf  ->  root dump/, host games.example.org,
//                                                movie games.example.org/arcade/start.swf
//   games/loader.swf, games/level2.swf       ->  root games/, movie loader.swf

#include "moviefiles/Rules.h"
#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace brindlex {

// One file to pack, as it was when it was gathered: the copy must be that
// very file (device and inode), unchanged (size, modification and change
// time: a tool that writes in place and puts the old times back still moves
// the change time).
struct PackedFile {
    QString source;      // on disk, as decodeFileName spells it: for messages
    // As the rules found it: opened again beneath its root, through no link.
    // Null for a file found by the playlist site's gathering, opened by path.
    std::shared_ptr<const MovieFileAnswer> answer;
    QByteArray relative; // its place in the package's content, '/'-separated bytes
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    timespec modified {};
    timespec changed {};
    mode_t mode = 0;
};

// A name a movie gives that no file answers: missing, or refused by the rules.
struct UnansweredName {
    QByteArray name; // as the code holds it, or as the movie asked
    MovieFileAnswer answer;
};

struct GameFiles {
    QString movie;            // as given
    QString title;            // the movie's metadata title, else its file name without the extension
    QString root;             // the folder that the package's content stands for
    QByteArray movieRelative; // the movie inside `root`
    QString host;             // the host whose folder holds the movie, when it lies in a dump
    std::vector<PackedFile> files;        // the movie first
    std::vector<UnansweredName> missing;  // no file of that name where the movie would load it
    std::vector<UnansweredName> refused;  // the rules refuse the name
    QList<QByteArray> addresses;          // full addresses answered from a host's folder
};

// The folder `path` lies in ("/" for a file at the top).
[[nodiscard]] QString folderOf(const QString& path);

// Gathers the game of the movie at `movie` (absolute, as decodeFileName
// spells it). `target`: where the package goes, left out of a whole folder.
// Raises AppError when the movie cannot be read as a movie or a whole folder
// is over the caps.
[[nodiscard]] GameFiles gatherGameFiles(const QString& movie, const QList<QByteArray>& askedFor, bool wholeFolders,
                                        const QString& target = {});

// Opens a gathered file for reading, without blocking. Raises AppError when it
// is gone, or is no longer the file that was gathered.
[[nodiscard]] FileDescriptor openPackedFile(const PackedFile& file);

} // namespace brindlex
