// FileFlushQueue: files a writer has finished, each made durable (its data
// and length, as FileUtilities::FlushFileData) on a thread of the queue's
// own, in the order they were handed over, while the writer goes on with the
// next ones. Whoever needs them durable later (before renaming them into
// place, say) asks MakeDurable and waits only for what is still queued,
// instead of flushing them all one after another at the end.
// A file may also be handed over while its writer still writes it, as
// often as it likes: each flush makes durable what was written before it,
// and MakeDurable flushes what came after, since a file that changed since
// the queue's last flush of it (written on, or another file put at its name)
// is flushed again there, as far as its change time shows (a change within
// the same tick of the file system's clock does not).
// Owned by one object and ended with it; Add and MakeDurable may be called
// from any thread (m_mutex guards the queue and the record of each file).
// The flushes go through the file layer's call table (FileSystemCalls), set
// before the queue is made.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/strings/FileLocation.h"

class FileFlushQueue {
public:
    // Starts the thread; std::system_error when it cannot (nothing is left).
    FileFlushQueue();
    // A queue, or null when no thread can be had: its users then flush
    // their files themselves, as without one.
    static std::unique_ptr<FileFlushQueue> StartIfThreadAvailable();
    FileFlushQueue(const FileFlushQueue&) = delete;
    FileFlushQueue& operator=(const FileFlushQueue&) = delete;
    // Waits for the flush in progress, if any, and ends the thread; the
    // files still queued are not flushed.
    ~FileFlushQueue();

    // Queues the finished file for its flush. std::bad_alloc passes on.
    void Add(const FileLocation& location);

    // Returns once the file is durable: a file handed over is waited for,
    // and flushed here again only when it changed since; a file never handed
    // over is flushed here (FileUtilities::FlushFileData). Throws the
    // classes of FileUtilities::ThrowError: the first failure any of the
    // queue's flushes of the file met (rethrown however often asked, and
    // whatever later flushes said: after a failed write-back a later flush
    // can report the lost data as written), or that of the flush here.
    void MakeDurable(const FileLocation& location);

private:
    // What the queue knows of one file: its flushes still queued, the first
    // failure of one, and the file as the last good one found it.
    struct Record {
        unsigned queued = 0;
        std::exception_ptr failure;
        bool flushed = false;
        struct stat status {};
    };

    void Run();
    // One file's flush, outside the lock; fills status with the file as it
    // was before its flush (so a change during the flush counts as a change).
    static void Flush(const std::string& path, struct stat& status);

    std::mutex m_mutex;
    // Signals a queued file, or the end.
    std::condition_variable m_queued;
    // Signals a finished flush.
    std::condition_variable m_flushed;
    std::deque<std::string> m_queue;
    std::map<std::string, Record> m_files;
    bool m_ending = false;
    std::thread m_thread;
};
