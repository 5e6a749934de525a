#include "uilink/ConsoleUserCache.h"

#include <cstring>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/threads/AccessLock.h"

namespace {

struct ConsoleUserCache {
    AccessLock lock;
    char name[cConsoleUserCacheSize] = {};
};

ConsoleUserCache& Cache() {
    static ProcessWide<ConsoleUserCache> cache;
    return *cache;
}

}  // namespace

void UpdateLocalUserOnConsoleFromMainThread() {
    char user[cConsoleUserCacheSize] = {};
    if (!GetLocalUserOnConsole(user, sizeof user, nullptr, 0)) user[0] = '\0';
    StoreLocalUserOnConsole(user);
}

void StoreLocalUserOnConsole(const char* name) {
    char user[cConsoleUserCacheSize] = {};
    if (name && std::strlen(name) < sizeof user) std::memcpy(user, name, std::strlen(name) + 1);
    ConsoleUserCache& cache = Cache();
    AccessLocker locker(cache.lock);
    if (std::strcmp(user, cache.name) != 0) std::memcpy(cache.name, user, sizeof user);
}

bool GetLocalUserOnConsoleFromMainThread(char* buffer, uint32_t size) {
    if (!buffer) return false;
    ConsoleUserCache& cache = Cache();
    AccessLocker locker(cache.lock);
    const size_t length = std::strlen(cache.name);
    if (size <= length) return false;
    std::memcpy(buffer, cache.name, length + 1);
    return true;
}
