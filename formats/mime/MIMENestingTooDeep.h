// MIMENestingTooDeep: the one limit on how deep MIME entities may nest, for
// every reader that opens the parts of a message as messages of their own
// (MessagePartMaker here, the content-file readers above). Each open level
// is one more stage on the way of every line below it, so an unbounded nest
// of a few hundred kilobytes costs depth times lines (minutes) and as many
// call frames; a reader refuses a message that would open one level past
// cMaxMIMENesting. Levels are open entities: the outermost message is level
// 1, the parts of a multipart or the body of a message/rfc822 at level n are
// at level n + 1. A plain value; any thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/errors/DebuggableException.h"

// A message would open a level past cMaxMIMENesting.
ZIV_EXCEPTION_CLASS(MIMENestingTooDeep, DebuggableException);

// Far beyond any real nesting (a content file's groups, a bundle of lists),
// far below what the stack holds and what a line may cost.
inline constexpr uint32_t cMaxMIMENesting = 200;

// Called by a reader before a message opens a level, with the levels
// already open: throws TooDeep (MIMENestingTooDeep or a kind of it that a
// reader's callers know by name) when that level would be past the limit.
template <typename TooDeep = MIMENestingTooDeep>
inline void RefuseNestingPastLimit(uint32_t openLevels) {
    static_assert(std::is_base_of_v<MIMENestingTooDeep, TooDeep>, "a kind of MIMENestingTooDeep");
    if (openLevels >= cMaxMIMENesting) throw TooDeep();
}
