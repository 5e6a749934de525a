#include "runtime/network/GetHostByName.h"

#include <cstring>

namespace {

void Clear(hostent& result, char* buffer, uint32_t bufferLength) {
    std::memset(&result, 0, sizeof result);
    std::memset(buffer, 0, bufferLength);
}

}  // namespace

hostent* GetHostByName(const char* name, hostent& result, char* buffer, uint32_t bufferLength) {
    Clear(result, buffer, bufferLength);
    hostent* found = nullptr;
    int error = 0;
    if (gethostbyname_r(name, &result, buffer, bufferLength, &found, &error) == 0 && found) return found;
    // The resolver parses candidate lines into the work buffer as it goes;
    // a failed lookup leaves nothing of that behind.
    Clear(result, buffer, bufferLength);
    return nullptr;
}
