#include "runtime/unix/UnixDescriptors.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "foundation/bytes/AsciiNumeral.h"
#include "runtime/files/FileDescriptor.h"

namespace {

constexpr char cOwnDescriptorDirectory[] = "/proc/self/fd";
// One getdents64 call's worth of entries; on the stack of the child.
constexpr size_t cDirectoryBufferSize = 4096;

// The layout getdents64 fills, as the kernel defines it.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// The decimal number of a descriptor entry's name; -1 for "." and "..".
int DescriptorNumber(const char* name) {
    uint64_t value = 0;
    if (ReadStrictDecimal(ConstData(name), INT_MAX, value) != NumeralFault::cNone) return -1;
    return static_cast<int>(value);
}

}  // namespace

namespace UnixPlatform {

void CloseListedFileDescriptors(int first) {
    if (first < 0) first = 0;
    FileDescriptor listing(open(cOwnDescriptorDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.IsOpen()) return;
    const int directory = listing.Get();

    int highest = -1;
    alignas(LinuxDirent64) char buffer[cDirectoryBufferSize];
    for (;;) {
        long got = syscall(SYS_getdents64, directory, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            int number = DescriptorNumber(entry->d_name);
            if (number > highest) highest = number;
            offset += entry->d_reclen;
        }
    }
    for (int fd = first; fd <= highest; ++fd) {
        // Descriptors that are not open fail with EBADF, which is harmless.
        if (fd != directory) close(fd);
    }
}

}  // namespace UnixPlatform

void CloseFileDescriptors(long first) {
    if (first < 0) first = 0;
    if (first > INT_MAX) return;
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
    UnixPlatform::CloseListedFileDescriptors(static_cast<int>(first));
}

void CloseFileDescriptorsExcept(long first, int kept) {
    if (first < 0) first = 0;
    if (kept < first) return CloseFileDescriptors(first);
    if (kept > first &&
        syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(kept - 1), 0U) != 0) {
        for (int fd = static_cast<int>(first); fd < kept; ++fd) close(fd);
    }
    CloseFileDescriptors(static_cast<long>(kept) + 1);
}
