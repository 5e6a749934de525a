#include "foundation/hooks/MainThread.h"

#include <unistd.h>

bool IsMainThread() { return gettid() == getpid(); }
