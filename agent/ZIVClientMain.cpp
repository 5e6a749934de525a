// ZIVClient, the agent daemon: detaches unless "-noservice" is given, then
// runs the agent until it is told to stop.
#include "agent/ClientMain.h"
#include "agent/ProcessEntry.h"

int main(int argc, char** argv) { return RunProcessEntry(argc, argv, ClientMain); }
