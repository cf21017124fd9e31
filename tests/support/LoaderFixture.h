#pragma once

#include "support/SwfFixture.h"

#include <QByteArray>

namespace brindlex::test {

// A loader on a red stage that loads `url` into level 1.
inline QByteArray loaderMovie(const QByteArray& url)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0xC0, 0, 0), SwfTag::loadMovie(url, "_level1"), SwfTag::showFrame(),
                  SwfTag::end()};
    return makeSwf(movie);
}

// The child a loader loads: a rectangle of green `green` over the whole
// stage. Green where the loader is drawn means the child really plays.
inline QByteArray childMovie(quint8 green = 0xC0)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0, 0, 0xC0), SwfTag::filledRectangle(1, 11000, 8000, 0, green, 0),
                  SwfTag::placeObject(1, 1), SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

// Where a loader's child is found by the movie file rules: beside it, below
// it under an escaped name, and where a site mirror keeps it for its address.
struct LoaderCase {
    const char* loader;
    QByteArray url;
    const char* child;
};
inline const LoaderCase kLoaderCases[] = {
    {"beside/loader.swf", "child.swf", "beside/child.swf"},
    {"beside/in folder/loader.swf", "data%20files/child.swf", "beside/in folder/data files/child.swf"},
    {"dump/games.example.org/arcade/start.swf", "http://games.example.org/arcade/data/child.swf",
     "dump/games.example.org/arcade/data/child.swf"},
};

} // namespace brindlex::test
