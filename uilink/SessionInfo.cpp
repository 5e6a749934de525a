/*
 * Keeps the process-wide session list in step with the console user by building a fresh list and
 * swapping it in only when it differs.
 */
#include "uilink/SessionInfo.h"

#include "foundation/lifetime/ProcessWide.h"
#include "uilink/ConsoleUserCache.h"

SessionInfo::SessionInfo(uint32_t id, const char* userName) : id(id), userName(userName ? userName : "") {}

std::list<SessionInfo>& SessionInfo::GetList() {
    static ProcessWide<std::list<SessionInfo>> list;
    return *list;
}

bool SessionInfo::RefreshList() {
    char user[cConsoleUserCacheSize] = {};
    std::list<SessionInfo> fresh;
    if (GetLocalUserOnConsoleFromMainThread(user, sizeof user) && user[0] != '\0') fresh.emplace_back(0, user);
    std::list<SessionInfo>& current = GetList();
    bool same = fresh.size() == current.size();
    // Unequal sizes have already made same false, so b never runs past the end of current.
    for (auto a = fresh.begin(), b = current.begin(); same && a != fresh.end(); ++a, ++b) same = a->id == b->id && a->userName == b->userName;
    if (same) return false;
    // The old entries die with fresh on return, so no reference to an entry may be kept across a
    // refresh.
    current.swap(fresh);
    return true;
}

void SessionInfo::GetLoginCounts(uint32_t& local, uint32_t& remote) {
    local = static_cast<uint32_t>(GetList().size());
    remote = 0;
}
