#include "actions/script/ThreadCommandState.h"

#include "foundation/lifetime/ProcessWide.h"

ThreadCommandState& ThreadCommandState::The() {
    static ProcessWide<ThreadCommandState> state;
    return *state;
}
