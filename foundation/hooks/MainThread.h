// IsMainThread: whether the calling thread is the process's main thread (on
// Linux the one whose thread id equals the process id; in a forked child,
// the thread that forked). Any thread; two system calls, no state kept, so
// it stays right across fork.
#pragma once

bool IsMainThread();
