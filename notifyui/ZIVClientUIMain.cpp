// ZIVClientUI: the agent's notification program on the console user's X
// display. Standard input and output are the two pipes to the agent.
#include <csignal>

#include "notifyui/dispatch/SendToClient.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/pipe/UnixPipe.h"
#include "uilink/messages/ReadyForData.h"

int main(int argc, char** argv) {
    // A write to the agent's closed end must fail with EPIPE (the writer then
    // ends the link) instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    ClientUIState& state = ClientUIState::The();
    UnixPipe* pipe = new UnixPipe(state.readQ, state.writeQ);
    pipe->AddReference();
    state.clientPipe = pipe;
    // Without both pipe threads the agent could never be answered.
    if (!pipe->Start(0, 1)) {
        pipe->Kill();
        ExitCleanup(0);
    }
    SendToClient(ReadyForData{});
    WaitForInitialization();
    InitXApp(argc, argv);
    state.clientPipe = nullptr;
    ReleaseUnixPipe(pipe);
    return 0;
}
