#pragma once

// The words the window uses for a movie's condition, from the language file.

#include "controls/MovieRowModel.h"
#include "platform/MessageLookup.h"
#include "swf/Condition.h"

#include <QString>

namespace brindlex {

// "complete", "cut short: 12,345 of 54,182 bytes", "damaged".
[[nodiscard]] QString conditionStateText(const SwfTagFacts& facts, const MessageLookup& messages);
// What the state shows while the movie is being read.
[[nodiscard]] QString conditionCheckingText(const MessageLookup& messages);
// "AS3", "AS1/2", "none".
[[nodiscard]] QString conditionScriptText(const SwfTagFacts& facts, const MessageLookup& messages);
// The mark of a list row: none for a complete movie.
[[nodiscard]] MovieRowModel::Mark conditionRowMark(const SwfTagFacts& facts, const MessageLookup& messages);

} // namespace brindlex
