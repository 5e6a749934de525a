// XMLReceiver: the events of the UTF-8 XML reader, converted from the
// portable tokenizer's by SimpleXML::SAXParser: a start tag with its
// attributes by name (the later of two equal names wins), an end tag, and
// character data. Views and maps are valid only during the call. A receiver
// belongs to the thread of the parser that calls it. Views come by
// reference: a view passed by value went through a stalling copy per call.
#pragma once

#include "formats/xml/XMLAttributeMap.h"
#include "foundation/text/UStringRef.h"

class XMLReceiver {
public:
    virtual ~XMLReceiver() = default;
    virtual void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) = 0;
    // The same event with a map made for this call alone, which the receiver
    // may take apart; passed on to StartElement unless overridden.
    virtual void TakeStartElement(const UStringRef<UTF8>& name, XMLAttributeMap&& attributes) {
        StartElement(name, attributes);
    }
    virtual void EndElement() = 0;
    virtual void Characters(const UStringRef<UTF8>& text) = 0;
};
