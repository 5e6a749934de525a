#include "formats/xml/SimpleXMLSAXParser.h"

#include <cstring>
#include <utility>

#include "foundation/text/AutoUString.h"

namespace SimpleXML {

namespace {

// The text up to its first zero byte, looked for within the known length
// unless the tokenizer has seen none.
UStringRef<UTF8> UpToZero(const StringPL& text, bool mayHoldZero) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.AsChar());
    if (!mayHoldZero) return UStringRef<UTF8>{begin, begin + text.GetLength(), true};
    const void* zero = std::memchr(begin, 0, text.GetLength());
    const auto* end = zero ? static_cast<const uint8_t*>(zero) : begin + text.GetLength();
    return UStringRef<UTF8>{begin, end, true};
}

}  // namespace

void SAXParser::StartElement(const StringPL& name, const XMLAttributePointers& attributes) {
    const bool mayHoldZero = MayHoldZeroBytes();
    XMLAttributeMap map;
    map.Reserve(attributes.size());
    for (const XMLAttributePL* attribute : attributes) {
        map.Set(m_attributeNames.Name(UpToZero(attribute->first, mayHoldZero)),
                SharedUString<UTF8>(MakeUString(UpToZero(attribute->second, mayHoldZero))));
    }
    m_receiver.TakeStartElement(UpToZero(name, mayHoldZero), std::move(map));
}

void SAXParser::EndElement(const StringPL&) { m_receiver.EndElement(); }

void SAXParser::Characters(const StringPL& text) { m_receiver.Characters(UpToZero(text, MayHoldZeroBytes())); }

}  // namespace SimpleXML
