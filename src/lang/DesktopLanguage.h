#pragma once

// Which shipped language file fits the user's desktop, for a start with no
// language remembered: the window and the command line choose alike.

#include <QString>

namespace brindlex {

// The locale that names the language of messages, as the C library reads
// it: LC_ALL, then LC_MESSAGES, then LANG (the first that is set and not
// empty); "C" when none is.
[[nodiscard]] QString messagesLocale();

// The shipped language file for `locale`: Chinese for "zh..." ("zh_CN.UTF-8",
// "zh_TW", "zh"), English for any other, "C" and "POSIX" included.
[[nodiscard]] QString shippedLanguageFile(const QString& locale);

} // namespace brindlex
