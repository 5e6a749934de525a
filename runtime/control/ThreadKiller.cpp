#include "runtime/control/ThreadKiller.h"

std::atomic<bool> ThreadKiller::m_kill{false};
