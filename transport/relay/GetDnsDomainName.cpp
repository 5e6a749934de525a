#include "transport/relay/GetDnsDomainName.h"

#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr size_t cHostNameArea = 1024;
constexpr size_t cLookupBufferSize = 2048;

}  // namespace

bool GetDnsDomainName(char** name, void* (*allocate)(unsigned long)) {
    if (!name || !allocate) return false;
    char hostName[cHostNameArea];
    if (gethostname(hostName, cHostNameArea - 1) != 0) return false;
    hostName[cHostNameArea - 1] = '\0';
    hostent entry{};
    char buffer[cLookupBufferSize];
    hostent* found = nullptr;
    int error = 0;
    if (gethostbyname_r(hostName, &entry, buffer, sizeof buffer, &found, &error) != 0 || !found || !found->h_name) {
        return false;
    }
    size_t length = std::strlen(found->h_name) + 1;
    char* copy = static_cast<char*>(allocate(static_cast<unsigned long>(length)));
    if (!copy) return false;
    std::memcpy(copy, found->h_name, length);
    *name = copy;
    return true;
}
