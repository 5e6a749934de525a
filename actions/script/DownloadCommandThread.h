// DownloadCommandThread: the body of the thread a fetch-now download command
// (download now, download now as) starts. It fetches the download URL of the
// process-wide ThreadCommandState straight into the download target and
// leaves the result there (status, downloaded length, remove-failed flag)
// for ActionShellCommand::CleanUp.
//
// The main thread fills the state before it starts the thread and reads the
// results only after PortableThread::Completed, so the state needs no lock.
// A stop of the agent (the kill flag, the one stop value other threads may
// read) ends the transfer. Throws nothing: every failure becomes a status.
#pragma once

// The thread function for PortableThread; the argument is not used.
void DownloadCommandThread(void* unused);
