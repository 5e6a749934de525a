// MessagePartMaker: a MessageReceiver, fed by a MessageMaker, that follows a
// message and all of its nested multipart parts for a MessagePartReceiver. It
// reads each entity's "content-type" itself (while passing the field on),
// asks the receiver whether to descend into the body, and if so feeds the
// body to a splitter from the receiver's factory whose parts come back to
// this maker as messages of their own. A stack of saved types keeps nested
// entities apart; Reset drops every open descent (after a failure, say), and
// so does the destructor: the receiver and its factories must outlive the
// maker. Not copyable; does not own its receiver; one thread at a time. What the
// receiver throws passes out; a boundary too long to match throws
// MultipartBoundaryTooLong, an over-long parameter ContentTypeParameterTooLong,
// an entity that would open a level past cMaxMIMENesting MIMENestingTooDeep.
#pragma once

#include <cstdint>

#include "foundation/containers/ExtensibleArray.h"
#include "foundation/streams/DataTee.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MessagePartReceiver.h"
#include "formats/mime/MessageSplitterFactory.h"
#include "formats/mime/StructuredFieldMaker.h"

// One open descent: the factory and the splitter it made.
struct MessageParentInfo {
    MessageSplitterFactory* factory;
    LineReceiver* splitter;
};

class MessagePartMaker : public MessageReceiver {
public:
    MessagePartMaker();
    explicit MessagePartMaker(MessagePartReceiver& receiver);
    ~MessagePartMaker() override;
    MessagePartMaker(const MessagePartMaker&) = delete;
    MessagePartMaker& operator=(const MessagePartMaker&) = delete;

    MessageReceiver& operator()(MessagePartReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }
    // Releases every open descent and forgets every saved type.
    void Reset();

    // An entity opens a level; throws MIMENestingTooDeep (before the receiver
    // hears of it) when cMaxMIMENesting levels are open already.
    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t position) override;
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

    // Open descents.
    uint32_t Depth() const { return m_parents.GetLength(); }
    // Open entities: the outermost message and every part inside it that
    // has not ended.
    uint32_t OpenLevels() const { return m_savedTypes.GetLength(); }

private:
    ExtensibleArray<MessageParentInfo, 8> m_parents;
    ExtensibleArray<MIMEType, 16> m_savedTypes;
    StructuredFieldMaker m_lexer;
    DataTee<2> m_tee;
    ContentTypeReceiver m_contentType;
    MessagePartReceiver* m_receiver = nullptr;
    MIMEType m_currentType{MIMEType::cMessageRFC822};
    bool m_descending = false;
};
