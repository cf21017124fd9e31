#pragma once

// Message texts that take one argument, such as "%s is not a Flash movie".

#include "platform/MessageLookup.h"

#include <QString>
#include <QStringView>
#include <initializer_list>

namespace brindlex {

// Every "%s" (or "%S") becomes `argument` and "%%" becomes one "%"; any other
// text, a lone "%" included, stays as it is. A pattern without "%s" shows no
// argument. The argument itself is not scanned for "%".
[[nodiscard]] QString formatMessage(QStringView pattern, QStringView argument);

// For a message with several arguments: each "%s" takes the next argument in
// turn (an empty text once they run out); "%%" becomes one "%".
[[nodiscard]] QString formatMessage(QStringView pattern, std::initializer_list<QStringView> arguments);

// `pattern` when it has a place for an argument, else `builtIn`: with no
// language file the lookup gives the key back, and the window's built-in
// (Chinese) wording is used then, as for its captions.
[[nodiscard]] QStringView patternOr(QStringView pattern, QStringView builtIn);

// The message `key`, or `builtIn` when the lookup gives the key back (no
// language file), as for the window's captions.
[[nodiscard]] QString messageOr(const MessageLookup& messages, const QString& key, QStringView builtIn);

} // namespace brindlex
