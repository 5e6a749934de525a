// The notification program's two passes on arbitrary documents and
// commands, with the real dialogs on an Xvfb server of the target's own: the
// agent's documents (split at each 0x01 byte) go through the message pass
// twice, commands made of the first bytes through the command pass, and
// the deadlines are checked; nothing may crash or leak, and the program
// sends only whole "UIToClient" documents.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "formats/xml/XMLTreeParser.h"
#include "XvfbServer.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "notifyui/dispatch/ClientMessages.h"
#include "notifyui/dispatch/UICommands.h"
#include "notifyui/frame/ActionDeadlines.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"

namespace {

void Post(const uint8_t* begin, size_t length) {
    UTF8::Unit* owned = new UTF8::Unit[length + 1];
    std::memcpy(owned, begin, length);
    owned[length] = 0;
    UIMessage message(0, AutoUString<UTF8>(owned, owned + length));
    ClientUIState::The().readQ.WriteMessage(message);
}

}  // namespace

// The server and the display stay for the whole run; the X libraries keep
// their tables for the life of the process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static XvfbServer server;
    if (server.Name().empty()) std::abort();
    static std::string name = server.Name();
    static char program[] = "ZIVClientUI";
    static char option[] = "-display";
    static char* argv[] = {program, option, name.data(), nullptr};
    if (!OpenClientDisplay(3, argv)) std::abort();
    return 0;
}

extern "C" const char* __lsan_default_suppressions() { return "leak:libXt.so\nleak:libX11.so\nleak:libXaw\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    ClientUIStateScope scope;
    ClientUIState& state = ClientUIState::The();
    // InitializationInfo writes files where it says: the fuzz target starts
    // initialized, so that a second one is only read and ignored.
    state.initialized = true;
    const size_t commands = data[0] % 8;
    size_t at = 1;
    for (size_t i = 0; i < commands && at + 3 <= size; ++i, at += 3) {
        QueueCommand(static_cast<UICommandType>(data[at] % 11), data[at + 1] % 5,
                     static_cast<int8_t>(data[at + 2]), 1900000000);
    }
    size_t start = at;
    for (; at <= size; ++at) {
        if (at < size && data[at] != 0x01) continue;
        Post(data + start, at - start);
        start = at + 1;
    }
    ProcessMessagesFromClient();
    ProcessMessagesFromUI();
    ProcessMessagesFromClient();
    CheckActionDeadlines();
    std::deque<UIMessage> sent;
    state.writeQ.ReadMessages(sent);
    for (const UIMessage& message : sent) {
        const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(message.text.Ref());
        if (!root || root->m_name.Ref() != EncodingCast<UStringRef<UTF8>>("UIToClient")) std::abort();
        if (root->m_children.size() != 1) std::abort();
    }
    // Every dialog an input opened goes, so that none piles up across inputs.
    ResetActionRequestDialog();
    HideActionDetailsDialog();
    HideConfirmationRequestDialog();
    RemoveAllMessageDialogs();
    RemoveQuietModeDialog();
    return 0;
}
