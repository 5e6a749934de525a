// MastheadPartLocator: the MessageReceiver of a masthead's body parts. It
// notes where each part's body lies in the masthead file and stores the
// range by kind in a bound MastheadPartSet: text/plain parts by Content-ID
// ("Operator-List", "Encryption-Certificate", compared without regard to
// case over the whole value, so "<Operator-List>" is a description part;
// anything else is the description), image/x-BMP parts as the bitmap; a
// multipart/signed part is located by its first part. A part without
// Content-Type is text/plain; when a kind occurs twice the last one counts.
// The positions are those the message reader reports, which are byte
// offsets in the file. The set belongs to the caller; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignatureRemover.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "crypto/masthead/MastheadPartSet.h"

class MastheadPartLocator : public MessageReceiver {
public:
    static constexpr uint32_t cContentIDCapacity = 256;

    MastheadPartLocator();
    ~MastheadPartLocator() override;
    MastheadPartLocator(const MastheadPartLocator&) = delete;
    MastheadPartLocator& operator=(const MastheadPartLocator&) = delete;

    // Clears and binds the set and returns the locator.
    MessageReceiver& operator()(MastheadPartSet& parts);

    static ConstData OperatorListContentID() { return "Operator-List"; }
    static ConstData EncryptionCertificateContentID() { return "Encryption-Certificate"; }

    void Start(uint32_t position) override;
    // Reads "content-type" and "content-id"; other fields are ignored.
    // Throws ContentTypeParameterTooLong for an over-long boundary.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    // The reading state of one nesting level: a part, or the first part of
    // a signed part.
    struct Level;
    struct FieldState;
    Level& Current();

    MastheadPartSet* m_parts = nullptr;
    std::unique_ptr<FieldState> m_fields;
    std::vector<std::unique_ptr<Level>> m_levels;
    uint32_t m_depth = 0;
};
