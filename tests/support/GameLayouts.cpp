/*
 * Builds a scratch tree of games, site dumps, private files and symbolic links, plus a table of
 * requests a movie at a given path makes, each with its expected outcome and refusal. The
 * constructor resolves the scratch folder's real path, lays out the tree, and writes one SWF per
 * distinct movie whose code pushes every request string made from it. It then points HOME at the
 * fake home folder, and the destructor restores it. Paths are kept as bytes relative to the root
 * and become QString through decodeFileName.
 */
#include "support/GameLayouts.h"

#include "platform/FileSystemName.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"

#include <QSet>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace brindlex::test {

namespace {

using O = MovieFileOutcome;
using R = MovieFileRefusal;

constexpr char kHome[] = "home/john.example.com";
constexpr char kGames[] = "home/john.example.com/Downloads/games/play.swf";
constexpr char kInHome[] = "home/john.example.com/x.swf";
constexpr char kNotAHost[] = "home/john.example.com/Downloads/first.last/arcade/x.swf";
constexpr char kDump[] = "home/john.example.com/Downloads/dump/games.example.org/arcade/start.swf";
// This path runs through the `via` link into the arcade folder, so it names the same file as
// kDump.
constexpr char kVia[] = "home/john.example.com/Downloads/via/start.swf";
constexpr char kChain[] = "home/john.example.com/Downloads/chain/game.swf";

// A macro, not a constant, so it can join adjacent string literals.
#define DUMP "home/john.example.com/Downloads/dump/"

// Files that no request may reach. They are created with the tree and exposed through
// privateFiles.
const std::vector<QByteArray> kPrivate = {
    "home/john.example.com/Documents/private.txt",
    "home/john.example.com/.docker/config.json",
    "home/john.example.com/Downloads/tax.2023/return.csv",
    "home/john.example.com/Downloads/first.last/private.txt",
    "home/other.example.org/notes.txt",
    DUMP "tax.2023/return.csv",
    DUMP "games.example.org/.htaccess",
    DUMP "games.example.org/arcade/.git/config.xml",
};

// Lines of the form "name -> target" are links, as the requests rely on: "linked/config.xml" is
// found under data, and "out" leads outside the host's folder.
const std::vector<QByteArray> kTree = {
    "home/john.example.com/Downloads/games/level.swf",
    DUMP "games.example.org/arcade/level2.swf",
    DUMP "games.example.org/arcade/data/config.xml",
    DUMP "games.example.org/arcade/visible_git -> .git",
    DUMP "games.example.org/arcade/linked -> data",
    DUMP "games.example.org/arcade/out -> ../../tax.2023",
    DUMP "games.example.org/arcade/data/deeper -> ../../../../../Documents",
    DUMP "games.example.org/arcade/loop.swf -> loop.swf",
    DUMP "games.example.org/shared/lib.swf",
    DUMP "cdn.example.net/lib.swf",
    DUMP "10.0.0.1:8080/ip.swf",
    DUMP "Upper.Example.COM/u.swf",
    DUMP "evil.example.com -> ../../Documents",
    "home/john.example.com/Downloads/via -> dump/games.example.org/arcade",
    "home/john.example.com/Downloads/chain/d1/a -> ../d2",
    "home/john.example.com/Downloads/chain/d1/b -> ../d2",
    "home/john.example.com/Downloads/chain/d2/a -> ../d3",
    "home/john.example.com/Downloads/chain/d2/b -> ../d3",
    "home/john.example.com/Downloads/chain/d3/a -> ../d4",
    "home/john.example.com/Downloads/chain/d3/b -> ../d4",
    "home/john.example.com/Downloads/chain/d4/end.txt",
};

} // namespace

const std::vector<LayoutRequest>& GameLayouts::requests()
{
    // Each row holds the movie, the request, the outcome, the refusal and, when found, the
    // resolved file. The table is a function-local static, so references to it stay valid for the
    // whole run.
    static const std::vector<LayoutRequest> table = {
        // The movie in the home folder reaches nothing but itself.
        {kInHome, "Documents/private.txt", O::Refused, R::HomeFolder},
        {kInHome, "http://john.example.com/Documents/private.txt", O::Refused, R::HomeFolder},
        // A game beside the user's folders: its own files, never the home's, by any spelling of it.
        {kGames, "level.swf", O::Found, R::None, "home/john.example.com/Downloads/games/level.swf"},
        {kGames, "../../Documents/private.txt", O::Refused, R::OutsideFolder},
        {kGames, "http://john.example.com/Documents/private.txt", O::Refused, R::NetworkAddress},
        {kGames, "http://JOHN.Example.com./Documents/private.txt", O::Refused, R::NetworkAddress},
        {kGames, "//john.example.com/Documents/private.txt", O::Refused, R::NetworkAddress},
        {kGames, "http://john.example.com:80/.docker/config.json", O::Refused, R::NetworkAddress},
        {kGames, "http://other.example.org/notes.txt", O::Refused, R::NetworkAddress},
        // A folder named with a dot is no host unless its name is one.
        {kNotAHost, "http://first.last/private.txt", O::Refused, R::NetworkAddress},
        {kNotAHost, "http://first.last:80/private.txt", O::Refused, R::NetworkAddress},
        {kNotAHost, "http://tax.2023/return.csv", O::Refused, R::NetworkAddress},
        // A dump: its hosts' folders, nothing hidden, no link out, no folder beside that is no host.
        {kDump, "level2.swf", O::Found, R::None, DUMP "games.example.org/arcade/level2.swf"},
        {kDump, "linked/config.xml", O::Found, R::None, DUMP "games.example.org/arcade/data/config.xml"},
        {kDump, ".git/config.xml", O::Refused, R::Hidden},
        {kDump, "visible_git/config.xml", O::Refused, R::Hidden},
        {kDump, "data/../.git/config.xml", O::Refused, R::Hidden},
        {kDump, "out/return.csv", O::Refused, R::LinkOutside},
        {kDump, "data/deeper/private.txt", O::Refused, R::LinkOutside},
        {kDump, "loop.swf", O::Refused, R::LinkOutside},
        {kDump, "http://games.example.org/shared/lib.swf", O::Found, R::None, DUMP "games.example.org/shared/lib.swf"},
        {kDump, "http://GAMES.example.ORG./shared/lib.swf", O::Found, R::None, DUMP "games.example.org/shared/lib.swf"},
        {kDump, "http://games.example.org:80/shared/lib.swf", O::Found, R::None, DUMP "games.example.org/shared/lib.swf"},
        {kDump, "http://games.example.org/.htaccess", O::Refused, R::Hidden},
        {kDump, "http://games.example.org/../tax.2023/return.csv", O::Refused, R::OutsideFolder},
        {kDump, "http://cdn.example.net/lib.swf", O::Found, R::None, DUMP "cdn.example.net/lib.swf"},
        {kDump, "http://10.0.0.1:8080/ip.swf", O::Found, R::None, DUMP "10.0.0.1:8080/ip.swf"},
        {kDump, "http://upper.example.com/u.swf", O::Found, R::None, DUMP "Upper.Example.COM/u.swf"},
        {kDump, "http://tax.2023/return.csv", O::Refused, R::NetworkAddress},
        {kDump, "http://evil.example.com/private.txt", O::Refused, R::NetworkAddress},
        // Reached through a linked folder: its neighbours there; the path names no host.
        {kVia, "level2.swf", O::Found, R::None, DUMP "games.example.org/arcade/level2.swf"},
        {kVia, "http://cdn.example.net/lib.swf", O::Refused, R::NetworkAddress},
        // Doubled links to the next folder, followed as far as the name goes.
        {kChain, "d1/a/b/a/end.txt", O::Found, R::None, "home/john.example.com/Downloads/chain/d4/end.txt"},
        {kChain, "d1/a/../../../Documents/private.txt", O::Refused, R::OutsideFolder},
    };
    return table;
}

const std::vector<QByteArray>& GameLayouts::privateFiles()
{
    return kPrivate;
}

GameLayouts::GameLayouts()
{
    // realpath makes the root free of links, so paths built from it compare equal to resolved
    // paths.
    char real[PATH_MAX];
    if (!::realpath(m_scratch.bytes().constData(), real))
        throw std::runtime_error("no scratch folder");
    m_root = real;
    // Private files are laid out first, then the tree whose links point at some of them.
    std::vector<QByteArray> lines = kPrivate;
    lines.insert(lines.end(), kTree.begin(), kTree.end());
    buildTree(m_root, lines);
    for (const QString& movie : movies()) {
        std::vector<QByteArray> names;
        for (const LayoutRequest& request : requests()) {
            // Collects every request string made from this movie, in table order.
            if (path(request.movie) == movie)
                names.emplace_back(request.request);
        }
        SwfMovie swf;
        swf.tags = {SwfTag::doAction(code::push(names)), SwfTag::showFrame(), SwfTag::end()};
        // encodeFileName gives the full byte path; dropping the root and its slash leaves the path
        // relative to the scratch folder.
        m_scratch.write(encodeFileName(movie).mid(m_root.size() + 1), makeSwf(swf));
    }
    // The old value is kept for the destructor to restore.
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_root + '/' + kHome);
}

GameLayouts::~GameLayouts()
{
    qputenv("HOME", m_oldHome);
}

QString GameLayouts::path(const char* relative) const
{
    return decodeFileName(m_root + '/' + relative);
}

std::vector<QString> GameLayouts::movies() const
{
    std::vector<QString> movies;
    QSet<QByteArray> seen;
    for (const LayoutRequest& request : requests()) {
        // kVia is skipped because writing through the link would replace the dump's movie with one
        // that pushes only kVia's requests. Only the first row per movie adds it, so the order is
        // first appearance.
        if (!seen.contains(request.movie) && QByteArray(request.movie) != kVia) {
            seen.insert(request.movie);
            movies.push_back(path(request.movie));
        }
    }
    return movies;
}

} // namespace brindlex::test
