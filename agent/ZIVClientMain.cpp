// ZIVClient, the agent daemon.
#include "agent/ClientMain.h"

// SKELETON: the process-entry helper replaces this body (detach, signals,
// the executable's location).
int main() {
    Stringy reasonText;
    ClientMain(nullptr, reasonText);
    return 0;
}
