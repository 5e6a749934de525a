// WaitCommandThread: the body of the launcher thread the wait command
// starts. It runs the program the main thread prepared in the process-wide
// ThreadCommandState (ChildLauncher) and waits for it to end, leaving the
// launcher result there for ActionShellCommand::CleanUp: 0 when the program
// ran (whatever its exit status), a ThreadCommandState code or the errno
// value of a failed fork otherwise.
//
// The main thread fills the state before it starts the thread and reads the
// result only after PortableThread::Completed, so the state needs no lock.
// The agent's SIGCHLD handler may reap the child first; the wait then ends
// as if it had seen the child end. Throws nothing.
#pragma once

// The thread function for PortableThread; the argument is not used.
void WaitCommandThread(void* unused);
