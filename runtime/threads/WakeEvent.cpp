#include "runtime/threads/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

WakeEvent::WakeEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
    if (m_fd >= 0) close(m_fd);
}

void WakeEvent::Signal() const {
    // A failed write can only be an overflowing counter, which a waiter
    // sees as signalled all the same.
    if (m_fd >= 0) (void)!eventfd_write(m_fd, 1);
}

WakeEvent::Result WakeEvent::Wait(std::initializer_list<int> descriptors, int timeoutMilliseconds) {
    pollfd fds[cMostDescriptors + 1] = {};
    nfds_t count = 0;
    if (m_fd >= 0) fds[count++] = {m_fd, POLLIN, 0};
    size_t watched = 0;
    for (int descriptor : descriptors) {
        if (descriptor < 0) continue;
        if (watched++ == cMostDescriptors) break;
        fds[count++] = {descriptor, POLLIN, 0};
    }
    const int ready = poll(fds, count, timeoutMilliseconds);
    if (m_fd >= 0 && ready > 0 && (fds[0].revents & POLLIN)) {
        eventfd_t ignored = 0;
        (void)eventfd_read(m_fd, &ignored);
    }
    if (ready > 0) return Result::Woken;
    return ready == 0 || errno == EINTR ? Result::TimedOut : Result::Failed;
}
