// How the notification program sends to the agent: every message is one
// document with the root "UIToClient" and one message element, queued on
// the write queue for the pipe's writer. Main thread. Throws what
// ConvertToXML throws (the local texts' conversion errors, std::bad_alloc).
#pragma once

#include "foundation/text/AutoUString.h"
#include "uilink/messages/XMLMessageBinding.h"

// Queues the document text as one message; an empty text is not queued (the
// writer would take it as the end of the link).
void SendToClient(AutoUString<UTF8> text);

template <XMLMessage M>
void SendToClient(const M& message) {
    SendToClient(ConvertToXML(message, XMLMessageRoot::cUIToClient));
}
