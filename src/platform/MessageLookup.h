#pragma once

// How core code asks for a message in the user's language without knowing
// the language manager: the window passes TInterLang::GetMessageText, the
// command line its own lookup, tests a table.

#include <QString>
#include <functional>

namespace brindlex {

// The text of a message key in the user's language (the key itself when there is none).
using MessageLookup = std::function<QString(const QString& key)>;

} // namespace brindlex
