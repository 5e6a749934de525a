// PageAvailable: a prepared page for the UI, carried whole. A plain value.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "uilink/messages/FileTransfer.h"
#include "uilink/messages/XMLMessageBinding.h"

class PageAvailable {
public:
    static constexpr const char* cXMLTag = "PageAvailable";

    PageAvailable() = default;
    // The file, named by its last path component; throws the file layer's
    // FileIOError kinds when it cannot be read.
    explicit PageAvailable(const FileLocation& page) : m_htmlDocument(page) {}

    uint64_t XMLSizeHint() const { return m_htmlDocument.XMLSizeHint() + FileTransfer::cXMLOverhead; }

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "HTMLDocument", self.m_htmlDocument);
    }

    FileTransfer m_htmlDocument;
};
