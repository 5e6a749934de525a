#include "runtime/ThreadKiller.h"

std::atomic<bool> ThreadKiller::m_kill{false};
