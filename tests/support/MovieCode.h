#pragma once

// Code inside movies, built in code for tests: action records and the tag
// bodies that hold them, and ActionScript 3 data with a string pool.

#include "support/SwfFixture.h"

#include <QByteArray>
#include <vector>

namespace brindlex::test::code {

// One action record: the code, and from 0x80 on the length and payload.
[[nodiscard]] QByteArray action(quint8 code, const QByteArray& payload = {});
[[nodiscard]] QByteArray constantPool(const std::vector<QByteArray>& strings);
// One Push of the strings, in order.
[[nodiscard]] QByteArray push(const std::vector<QByteArray>& strings);
[[nodiscard]] QByteArray getUrl(const QByteArray& url, const QByteArray& target);
// A loadMovieNum(url, level) as compilers write it: push, GetURL2.
[[nodiscard]] QByteArray loadMovie(const QByteArray& url);

// DefineButton body: one button record, then the actions and their End.
[[nodiscard]] QByteArray defineButton(const QByteArray& actions);
// DefineButton2 body with one condition record per entry.
[[nodiscard]] QByteArray defineButton2(const std::vector<QByteArray>& actions);
// PlaceObject2 body with a character, a scaled matrix, a name and one clip
// event (32-bit event flags when `wide`, as from version 6; key press with a key code).
[[nodiscard]] QByteArray placeObject2WithClipActions(const QByteArray& actions, bool wide, bool keyPress = false);
// ABC data whose string pool holds `strings` (one int, one double before it).
[[nodiscard]] QByteArray abc(const std::vector<QByteArray>& strings);
// DoABC (82) body: flags, a name, the ABC data.
[[nodiscard]] QByteArray doAbc(const std::vector<QByteArray>& strings);

// A movie whose first frame loads `names` (loadMovieNum each), after `before`.
[[nodiscard]] QByteArray loaderMovie(const std::vector<QByteArray>& names, std::vector<SwfTag> before = {});

} // namespace brindlex::test::code
