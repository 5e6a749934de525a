// MessagePartReceiver: a MessageReceiver that a MessagePartMaker walks
// through a message and all of its nested multipart parts. Besides the
// message events of every entity (the outer message and each part, nested
// Start/ReceiveEnd pairs) it decides where to descend: RecurseStartBody
// answers true for a body to be split into parts (which then come back as
// entities of their own) and false for a leaf, whose lines go to StartBody;
// RecurseEnd closes a descended body; SplitterFactory names the factory of
// the splitter; DefaultPartType names the type of an entity without
// "content-type" inside an entity of the given type (message/rfc822 encloses
// the outermost message). One thread at a time.
#pragma once

#include <cstdint>

#include "formats/mime/MIMEType.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MessageSplitterFactory.h"

class MessagePartReceiver : public MessageReceiver {
public:
    virtual bool RecurseStartBody(uint32_t position, MIMEType& type) = 0;
    virtual void RecurseEnd(uint32_t position, MIMEType& type) = 0;
    virtual MessageSplitterFactory& SplitterFactory(MIMEType& type) = 0;
    virtual MIMEType DefaultPartType(MIMEType enclosingType) = 0;
};
