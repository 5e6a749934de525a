#include "runtime/processes/ComputerName.h"

#include <unistd.h>

#include <cstring>

namespace {

constexpr size_t cHostNameBufferSize = 1024;

}  // namespace

ComputerName::ComputerName() {
    char buffer[cHostNameBufferSize];
    if (gethostname(buffer, sizeof buffer - 1) != 0) return;
    // A name that filled the room comes without its NUL.
    buffer[sizeof buffer - 1] = '\0';
    m_text = buffer;
}
