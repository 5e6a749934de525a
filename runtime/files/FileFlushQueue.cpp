#include "runtime/files/FileFlushQueue.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"

namespace {

// The same file, not written or changed in any other way since `before`
// was taken (a write or a change of attributes moves the change time on).
bool Unchanged(const struct stat& before, const struct stat& now) {
    return before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
           before.st_ctim.tv_sec == now.st_ctim.tv_sec && before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

}  // namespace

FileFlushQueue::FileFlushQueue() { m_thread = std::thread([this] { Run(); }); }

std::unique_ptr<FileFlushQueue> FileFlushQueue::StartIfThreadAvailable() {
    try {
        return std::make_unique<FileFlushQueue>();
    } catch (const std::system_error&) {
        // Nothing was started; the caller flushes each file itself.
        return nullptr;
    }
}

FileFlushQueue::~FileFlushQueue() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

void FileFlushQueue::Add(const FileLocation& location) {
    std::string path = location.FullPathName();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A flush of the file still waiting to begin takes in everything
        // written before it: one more would only ask the disk again.
        if (std::find(m_queue.begin(), m_queue.end(), path) != m_queue.end()) return;
        Record& record = m_files[path];
        m_queue.push_back(std::move(path));
        ++record.queued;
    }
    m_queued.notify_one();
}

void FileFlushQueue::Flush(const std::string& path, struct stat& status) {
    FileSystemCalls& calls = FileSystemCalls::The();
    FileDescriptor fd(calls.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
    if (!fd.IsOpen()) FileUtilities::ThrowError(errno);
    if (calls.FStat(fd.Get(), &status) != 0) FileUtilities::ThrowError(errno);
    if (calls.FDataSync(fd.Get()) != 0) FileUtilities::ThrowError(errno);
}

void FileFlushQueue::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_ending) return;
        const std::string path = std::move(m_queue.front());
        m_queue.pop_front();
        struct stat status {};
        std::exception_ptr failure;
        lock.unlock();
        try {
            Flush(path, status);
        } catch (...) {
            // Kept for whoever asks for this file; a file nobody asks for
            // (deleted by its writer meanwhile, say) loses nothing by it.
            failure = std::current_exception();
        }
        lock.lock();
        // A file handed over again meanwhile waits for that flush too; a
        // failure stays whatever later flushes say.
        Record& record = m_files[path];
        --record.queued;
        if (failure) {
            if (!record.failure) record.failure = failure;
        } else {
            record.flushed = true;
            record.status = status;
        }
        m_flushed.notify_all();
    }
}

void FileFlushQueue::MakeDurable(const FileLocation& location) {
    bool flushed = false;
    struct stat status {};
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto found = m_files.find(location.FullPathName());
        if (found != m_files.end()) {
            const Record& record = found->second;
            m_flushed.wait(lock, [&record] { return record.queued == 0; });
            if (record.failure) std::rethrow_exception(record.failure);
            flushed = record.flushed;
            status = record.status;
        }
    }
    struct stat now {};
    if (flushed && FileSystemCalls::The().Stat(location.FullPathName(), &now) == 0 && Unchanged(status, now))
        return;
    FileUtilities::FlushFileData(location);
}
