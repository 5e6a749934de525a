#include "formats/xml/XMLTreeParserPL.h"

#include <cstring>

void XMLTreeParserPL::Reset() { m_openElements.clear(); }

void XMLTreeParserPL::StartElement(const StringPL& name, const XMLAttributePointers& attributes) {
    if (!m_openElements.empty()) {
        m_openElements.push_back(&m_openElements.back()->AddChildElement(name, attributes));
        return;
    }
    if (m_root) {
        m_root->Reset(name, attributes);
    } else {
        m_root = std::make_unique<XMLElementPL>(name, attributes);
    }
    m_openElements.push_back(m_root.get());
}

void XMLTreeParserPL::EndElement(const StringPL&) {
    if (m_openElements.empty()) return;
    m_openElements.pop_back();
    if (!m_openElements.empty()) m_openElements.back()->PrefetchNextReused();
}

void XMLTreeParserPL::Characters(const StringPL& text) {
    if (m_openElements.empty()) return;
    // Up to the first zero byte, found within the known length.
    const void* zero = MayHoldZeroBytes() ? std::memchr(text.AsChar(), 0, text.GetLength()) : nullptr;
    const uint32_t length =
        zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - text.AsChar()) : text.GetLength();
    m_openElements.back()->m_text.Append(text.AsChar(), length);
}
