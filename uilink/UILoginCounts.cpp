#include "uilink/UILoginCounts.h"

UILoginCounts& UILoginCounts::The() {
    static UILoginCounts counts;
    return counts;
}

bool ExistsUILocalLogin() { return UILoginCounts::The().Local() > 0; }

bool ExistsUIRemoteLogin() { return UILoginCounts::The().Remote() > 0; }

bool ExistsUILocalDisplay() { return UILoginCounts::The().LocalDisplays() > 0; }

bool ExistsUIRemoteDisplay() { return UILoginCounts::The().RemoteDisplays() > 0; }
