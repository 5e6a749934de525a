#include "formats/xml/SimpleXMLSAXParser.h"

#include "foundation/text/AutoUString.h"

namespace SimpleXML {

namespace {

// The text up to its first zero byte.
UStringRef<UTF8> UpToZero(const StringPL& text) { return EncodingCast<UStringRef<UTF8>>(text.AsChar()); }

}  // namespace

void SAXParser::StartElement(const StringPL& name, const XMLAttributePointers& attributes) {
    XMLAttributeMap map;
    for (const XMLAttributePL* attribute : attributes) {
        map[SharedUString<UTF8>(MakeUString(UpToZero(attribute->first)))] =
            SharedUString<UTF8>(MakeUString(UpToZero(attribute->second)));
    }
    m_receiver.StartElement(UpToZero(name), map);
}

void SAXParser::EndElement(const StringPL&) { m_receiver.EndElement(); }

void SAXParser::Characters(const StringPL& text) { m_receiver.Characters(UpToZero(text)); }

}  // namespace SimpleXML
