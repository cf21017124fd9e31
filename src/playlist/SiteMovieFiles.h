#pragma once

// The files a movie of a playlist site loads, and where they go in the site.
//
// A movie that loads nothing of its own (no name in its code is found on
// disk) is copied alone, as movies/NAME. A movie that does gets a folder of
// its own in movies/ that stands for its folder on disk, or for the site dump
// it lies in when it loads files by full address (the folder that holds the
// dump's host folders):
//
//   loader.swf, level2.swf, data/config.xml  ->  movies/arcade/loader.swf
//   (all in .../arcade/)                         movies/arcade/level2.swf
//                                                movies/arcade/data/config.xml
//   dump/games.example.org/arcade/start.swf  ->  movies/dump/games.example.org/arcade/start.swf
//   asking for http://games.example.org/shared/lib.swf  movies/dump/games.example.org/shared/lib.swf
//
// Inside such a folder every file keeps its name and its place relative to
// the others, since that is what the movie asks for; the folder's own name is
// made safe and unique like every other name in movies/. The page plays the
// movie with its own folder as the base of relative names, and answers the
// dump's host from the folder that stands for it. Movies of one folder share
// that folder. What a movie loads is found by the references in its code,
// and in the movies it loads, resolved as moviefiles/Rules.h says, as for the
// preview: nothing outside the movie's folder or its dump's host folders is
// ever copied.
//
// With whole folders, each movie's folder is copied whole, for games that
// build the names they load at run time: its regular files and the folders
// below it, each real folder once, never through a link, and never a hidden
// file or folder (a web server may take some for its own settings), the site
// being written or a folder that holds a published site (which would copy
// the last site into the next). A folder holding many movies is walked once
// per run. Every file goes as the rules resolved it: the site's copy opens
// that very file again, or nothing.

#include "moviefiles/Rules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace brindlex {

// A folder copied with --whole-folders may hold at most this much.
inline constexpr qint64 kMaxWholeFolderBytes = qint64(2) << 30;
inline constexpr int kMaxWholeFolderFiles = 20000;
// How many movies a loader's loaded movies may add to the scan.
inline constexpr int kMaxScannedMovies = 1000;

// A file to copy into a movie's folder in the site.
struct BundleFile {
    MovieFileAnswer source; // on disk, as the rules found it
    QByteArray relative;    // its path inside the bundle, '/'-separated file-system bytes
};

// A movie and what it loads, relative to one root folder.
struct MovieBundle {
    QString root;             // the folder the bundle stands for; empty: the movie goes alone
    QByteArray movieRelative; // the movie's own path inside `root`
    QStringList hosts;        // the dump's host folders in `root` the movie loads from
    std::vector<BundleFile> files; // what the movie loads (the movie itself not included)
    // With whole folders: every file of the movie's folder, to go below the
    // movie's own folder in the bundle; one list for all the folder's movies.
    std::shared_ptr<const std::vector<MovieFileAnswer>> wholeFolder;
};

// The folders copied whole in one run, each walked once.
class WholeFolders {
public:
    // `site`: the folder the site is written to (as decodeFileName spells
    // it), left out of every walk; it need not exist.
    explicit WholeFolders(const QString& site);

    // Every file the folder `root` holds, as above. Raises AppError, at once,
    // when it holds more than the caps, or when it cannot be read.
    std::shared_ptr<const std::vector<MovieFileAnswer>> filesOf(const MovieFileRootRef& root);

private:
    using Key = std::pair<dev_t, ino_t>;
    std::vector<MovieFileAnswer> walk(const MovieFileRootRef& root) const;

    std::optional<Key> m_site;
    std::map<Key, std::shared_ptr<const std::vector<MovieFileAnswer>>> m_walked;
};

// The bundle of the movie at `path` (absolute, as decodeFileName spells it),
// with its whole folder from `wholeFolders` when that is given. Raises
// AppError when a whole folder is over the caps or cannot be read.
[[nodiscard]] MovieBundle BundleOfMovie(const QString& path, WholeFolders* wholeFolders);

} // namespace brindlex
