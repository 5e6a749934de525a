// ActionGroupMaker: the structural reader of a content item's group headers.
// Fed as a MessageReceiver (by a MessageMaker), it reads "content-type"
// itself and hands every other header field to an ActionGroupHeaderReceiver.
// At the body it decides: an action group (multipart/digest) or a single
// 7.0-format action (multipart/related whose "type" parameter is the action
// type, compared without regard to case) ends the header receiver and stops
// the reading with ActionGroupHeadersComplete; anything else is refused with
// ActionGroupHeaderError. So it never passes a body line on. Receivers
// belong to the caller; one thread at a time.
#pragma once

#include <cstdint>

#include "actions/items/ActionGroupHeaderReceiver.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

class ActionGroupMaker : public MessageReceiver {
public:
    // The "type" parameter of a 7.0-format action.
    static ConstData ActionTypeParameter() { return "application/x-tavrel-itclient-action"; }

    ActionGroupMaker() : m_fieldMaker(m_contentType) {}
    ActionGroupMaker(const ActionGroupMaker&) = delete;
    ActionGroupMaker& operator=(const ActionGroupMaker&) = delete;

    // Binds the receivers (body: where a body would go; every body ends the
    // reading first), sets the content type to text/plain, resets the header
    // receiver and returns the maker.
    MessageReceiver& operator()(ActionGroupHeaderReceiver& headers, LineReceiver& body);

    // A new message: its content type is message/rfc822 when the previous
    // one was multipart/digest (a digest's parts), else text/plain; the header
    // receiver is reset.
    void Start(uint32_t position) override;
    // "content-type" goes to the content-type reader (an over-long parameter
    // throws ContentTypeParameterTooLong); every other field to the header
    // receiver.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t) override {}
    // Throws ActionGroupHeadersComplete after the header receiver's
    // ReceiveEnd for an action group or a 7.0-format action, else
    // ActionGroupHeaderError.
    LineReceiver& StartBody(uint32_t position) override;
    // A message that ended without a body: throws ActionGroupHeaderError.
    // (A MessageMaker reports a header that ends with the data as one with
    // an empty body, so that item is decided by StartBody.)
    void ReceiveEnd(uint32_t position) override;

    ConstData ContentTypeParameter() const { return m_contentType.TypeParameter(); }
    MIMEType ContentType() const { return m_contentType.Type(); }
    LineReceiver& Body() const { return *m_body; }

private:
    ActionGroupHeaderReceiver* m_headers = nullptr;
    LineReceiver* m_body = &LineReceiver::ignore;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    uint32_t m_fieldIndex = 0;
};
