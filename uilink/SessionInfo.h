// SessionInfo: one interactive session the I/O manager runs a notification
// program for; on this platform only the user logged in on the console
// (id 0). The process-wide session list holds at most that one entry; it is
// rebuilt by RefreshList from the console-user cache and, having no lock,
// used only on the I/O manager's thread. Nothing here throws but
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <list>
#include <string>

class SessionInfo {
public:
    // A null name gives an empty user name.
    SessionInfo(uint32_t id, const char* userName);

    // The session list (empty at program start).
    static std::list<SessionInfo>& GetList();
    // Rebuilds the list from the console-user cache: one session of id 0 for
    // a non-empty console user, none otherwise. True when the list changed:
    // another number of sessions, another id, or another user under the same
    // id (the console changed hands, so the old user's program must go).
    static bool RefreshList();
    // Local logins: the number of sessions; remote logins: 0.
    static void GetLoginCounts(uint32_t& local, uint32_t& remote);

    uint32_t id;
    std::string userName;
};
