// MastheadMaker: the structural reader of a masthead's signed content. Fed
// as a MessageReceiver (by a MessageMaker), it hands the header fields of
// the masthead proper to a MastheadHeaderReceiver and the lines of its
// multipart/related body, part by part, to a LineReceiver (usually a
// MessageMaker over a MastheadPartLocator). A multipart/signed message
// inside is read as its first part, its signature ignored; nesting may be of
// any depth. Every message start resets the header receiver, so only the
// masthead proper's fields remain. Receivers belong to the caller; one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignatureRemover.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "crypto/masthead/MastheadHeaderReceiver.h"

class MastheadMaker : public MessageReceiver {
public:
    // The type parameter of the masthead proper, compared without regard to case.
    static ConstData MastheadTypeParameter() { return "Application/x-Kestle-Site-Masthead"; }

    MastheadMaker();
    ~MastheadMaker() override;
    MastheadMaker(const MastheadMaker&) = delete;
    MastheadMaker& operator=(const MastheadMaker&) = delete;

    // Binds both receivers, resets the header receiver and returns the maker.
    MessageReceiver& operator()(MastheadHeaderReceiver& headers, LineReceiver& body);

    void Start(uint32_t position) override;
    // Throws ContentTypeParameterTooLong for an over-long parameter.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Throws NotAMasthead unless the message is multipart/related with the
    // masthead type parameter, or multipart/signed.
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    struct Stage;

    MastheadHeaderReceiver* m_headers = nullptr;
    LineReceiver* m_body = &LineReceiver::ignore;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    unsigned long m_fieldIndex = 0;
    // One per open nesting level; kept for reuse.
    std::vector<std::unique_ptr<Stage>> m_stages;
    uint32_t m_depth = 0;
};
