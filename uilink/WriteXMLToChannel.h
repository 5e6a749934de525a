// WriteXMLToChannel: hands one protocol message to one notification program.
// The message is written as a whole document (ConvertToXML, with the agent's
// root "ClientToUI") and queued on the channel's outgoing queue as a
// UIMessage with the channel's id, the document's length in bytes and the
// document; the channel's writer thread sends it as one pipe frame. It
// serves messages meant for a single channel (a new channel's first
// messages, the answer to one program's request); a message for every
// channel is converted once and the same text posted to each.
//
// The caller keeps the message; the queue owns the document. Any thread (the
// queue takes its own lock), in practice the I/O manager's. Throws what
// ConvertToXML throws (the local text's transcoding errors, std::bad_alloc);
// nothing is queued then.
#pragma once

#include "uilink/IOChannel.h"
#include "uilink/UIMessage.h"
#include "uilink/messages/XMLMessageBinding.h"

template <XMLMessage M>
void WriteXMLToChannel(IOChannel& channel, const M& message) {
    UIMessage queued(channel.ChannelId(), ConvertToXML(message));
    channel.OutgoingQueue().WriteMessage(queued);
}
