#pragma once

// The layouts a movie's file rules must get right, and what each request in
// them must come to: built once in a scratch folder, with HOME pointed at a
// home folder inside it, for the rules, `brindlex-cli refs` and the site.
//
//   home/john.example.com/               the home folder, named like a host
//     x.swf                              a movie in the home folder itself
//     Documents/private.txt, .docker/config.json
//     Downloads/games/play.swf           a game beside the user's own folders
//     Downloads/first.last/arcade/x.swf  a folder named like a host that is none
//     Downloads/tax.2023/return.csv
//     Downloads/dump/games.example.org/arcade/start.swf   a site dump
//       beside it: cdn.example.net, 10.0.0.1:8080, Upper.Example.COM, tax.2023,
//       evil.example.com -> the user's Documents
//     Downloads/via -> dump/games.example.org/arcade      the game through a link
//     Downloads/chain/game.swf           a chain of folders, each with two links to the next
//   home/other.example.org/notes.txt      a neighbour's home

#include "moviefiles/Rules.h"
#include "support/MovieTree.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace brindlex::test {

struct LayoutRequest {
    const char* movie;   // below the scratch folder
    const char* request; // as the movie names it
    MovieFileOutcome outcome;
    MovieFileRefusal refusal = MovieFileRefusal::None;
    const char* file = nullptr; // found: the file, below the scratch folder
};

class GameLayouts {
public:
    GameLayouts();  // builds the tree and points HOME into it
    ~GameLayouts(); // puts HOME back
    GameLayouts(const GameLayouts&) = delete;
    GameLayouts& operator=(const GameLayouts&) = delete;

    // The scratch folder, links resolved, as file-system bytes.
    [[nodiscard]] QByteArray root() const { return m_root; }
    [[nodiscard]] QString path(const char* relative) const;
    // The movies of the table, each a real movie whose code names its requests.
    [[nodiscard]] std::vector<QString> movies() const;
    // The files no movie may ever reach: each holds its own path as its bytes.
    [[nodiscard]] static const std::vector<QByteArray>& privateFiles();
    [[nodiscard]] static const std::vector<LayoutRequest>& requests();

private:
    TreeScratch m_scratch;
    QByteArray m_root;
    QByteArray m_oldHome;
};

} // namespace brindlex::test
