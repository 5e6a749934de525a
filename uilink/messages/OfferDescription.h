// OfferDescription: the cached description page of an offer, the answer to
// a DescriptionRequest. A plain value.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "uilink/messages/FileTransfer.h"
#include "uilink/messages/XMLMessageBinding.h"

class OfferDescription {
public:
    static constexpr const char* cXMLTag = "OfferDescription";

    OfferDescription() = default;
    // The page file, named by its last path component; throws the file
    // layer's FileIOError kinds when it cannot be read.
    OfferDescription(uint64_t id, const FileLocation& page) : m_id(id), m_htmlDocument(page) {}

    uint64_t XMLSizeHint() const { return m_htmlDocument.XMLSizeHint() + FileTransfer::cXMLOverhead; }

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "ID", self.m_id);
        XMLSerialize(archive, "HTMLDocument", self.m_htmlDocument);
    }

    uint64_t m_id = 0;  // the offer's action id
    FileTransfer m_htmlDocument;
};
