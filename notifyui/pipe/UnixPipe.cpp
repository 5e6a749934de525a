/*
 * Moves frames between two descriptors and two message queues, with one thread for each direction.
 * Both loops poll the killed flag and call Kill on their way out, so the end of either direction
 * ends the other. The object must stay alive until both threads have left their loops, which is
 * why each thread owns a reference and gives it up as its last act. The creator needs a reference
 * of its own before Start, because the count begins at 0.
 */
#include "notifyui/pipe/UnixPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>

#include "runtime/threads/MilliSecondSleep.h"
#include "runtime/threads/PortableThread.h"
#include "uilink/UIFrame.h"

namespace {

// The writer's pause between two looks at the write queue.
constexpr uint32_t cWriterPollMilliseconds = 100;

}  // namespace

UnixPipe::UnixPipe(UIMessageQueue& readQueue, UIMessageQueue& writeQueue)
    : m_readQueue(readQueue), m_writeQueue(writeQueue) {}

// Runs when the last reference is dropped, so no thread is still using the descriptors when they
// are closed.
UnixPipe::~UnixPipe() {
    if (m_writeFd != 0) ::close(m_writeFd);
    if (m_readFd != 0) ::close(m_readFd);
}

PortableThread* UnixPipe::StartThread(void (*entry)(void*)) {
    // Counted before the thread exists: a thread that ran to its end at once would otherwise
    // release a reference nobody had taken.
    AddReference();
    PortableThread* thread = PortableThread::CreatePortableThreadSuspended(entry, this);
    if (thread && thread->Start()) return thread;
    if (thread) thread->Abandon();
    // Only the count is lowered, without ReleaseUnixPipe: Start is still running on this object,
    // so it must not be deleted here.
    RemoveReference();
    return nullptr;
}

bool UnixPipe::Start(int readFd, int writeFd) {
    // Held for the whole start, so a new thread's first call of Killed waits until the descriptors
    // and thread records are stored.
    AccessLocker locker(m_stateLock);
    m_readFd = readFd;
    m_writeFd = writeFd;
    m_readThread = StartThread(&UnixPipe::ReadThreadEntry);
    if (!m_readThread) return false;
    m_writeThread = StartThread(&UnixPipe::WriteThreadEntry);
    if (m_killed && m_writeThread) {
        // The reader failed before the writer existed: Kill could not let it go.
        m_writeThread->Abandon();
        m_writeThread = nullptr;
        return false;
    }
    return m_writeThread != nullptr;
}

void UnixPipe::Kill() {
    AccessLocker locker(m_stateLock);
    if (m_killed) return;
    if (m_writeFd != 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, m_writeFd);
            ::close(null);
        }
    }
    // Abandon only gives up the records. The threads stop by themselves when they next see
    // m_killed; the read descriptor is not touched, so a reader blocked in ReadUIFrame notices
    // only after that call returns.
    if (m_writeThread) m_writeThread->Abandon();
    if (m_readThread) m_readThread->Abandon();
    m_writeThread = nullptr;
    m_readThread = nullptr;
    m_killed = true;
}

bool UnixPipe::Killed() const {
    AccessLocker locker(m_stateLock);
    return m_killed;
}

uint32_t UnixPipe::AddReference() {
    AccessLocker locker(m_refLock);
    return ++m_refCount;
}

uint32_t UnixPipe::RemoveReference() {
    AccessLocker locker(m_refLock);
    if (m_refCount > 0) --m_refCount;
    return m_refCount;
}

uint32_t UnixPipe::GetRefCount() const {
    AccessLocker locker(m_refLock);
    return m_refCount;
}

void UnixPipe::ServiceReadLoop() {
    try {
        while (!Killed()) {
            UIMessage message;
            ReadUIFrame(m_readFd, 0, message);
            m_readQueue.WriteMessage(message);
        }
    } catch (...) {
        // End of file, a frame too long or a failed read: the link is over.
    }
    Kill();
}

void UnixPipe::ServiceWriteLoop() {
    try {
        while (!Killed()) {
            std::deque<UIMessage> batch;
            // The batch is written outside the queue, so an empty write queue does not mean that
            // all its messages have reached the descriptor.
            m_writeQueue.ReadMessages(batch);
            for (UIMessage& message : batch) {
                // The main thread never queues an empty document: one is a
                // request to end the link.
                if (message.text.IsNull() || message.text.Length() == 0) {
                    // Messages ahead of the empty one in the batch have been written by now; those
                    // behind it are dropped.
                    Kill();
                    return;
                }
                WriteUIFrame(m_writeFd, message);
            }
            MilliSecondSleep(cWriterPollMilliseconds);
        }
    } catch (...) {
        // The agent's end is closed or the write failed: the link is over.
    }
    Kill();
}

void UnixPipe::ReadThreadEntry(void* pipe) {
    UnixPipe* holder = static_cast<UnixPipe*>(pipe);
    holder->ServiceReadLoop();
    // May delete the pipe, so nothing after this line may use it.
    ReleaseUnixPipe(holder);
}

void UnixPipe::WriteThreadEntry(void* pipe) {
    UnixPipe* holder = static_cast<UnixPipe*>(pipe);
    holder->ServiceWriteLoop();
    ReleaseUnixPipe(holder);
}

void ReleaseUnixPipe(UnixPipe*& holder) {
    UnixPipe* pipe = holder;
    holder = nullptr;
    // The decision rests on the count returned by the decrement itself; reading it again with
    // GetRefCount would let two holders both see 0.
    if (!pipe || pipe->RemoveReference() != 0) return;
    delete pipe;
}
