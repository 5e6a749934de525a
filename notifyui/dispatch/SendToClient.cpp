/*
 * Wraps a finished document text in one message and moves it onto the write queue.
 */
#include "notifyui/dispatch/SendToClient.h"

#include "notifyui/frame/ClientUIState.h"

void SendToClient(AutoUString<UTF8> text) {
    if (text.IsNull() || text.Length() == 0) return;
    UIMessage message(0, std::move(text));
    ClientUIState::The().writeQ.WriteMessage(message);
}
