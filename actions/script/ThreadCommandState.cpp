#include "actions/script/ThreadCommandState.h"

ThreadCommandState& ThreadCommandState::The() {
    static ThreadCommandState& state = *new ThreadCommandState;
    return state;
}
