// XMLHandler: the events of the portable XML tokenizer (SimpleXMLParserPL):
// start tags, end tags, character data and processing instructions (tags
// whose name begins with "?", the declaration included). The attribute
// pointers and the texts handed to an event are valid only during the call.
// A handler belongs to the thread of the parser that calls it.
#pragma once

#include <vector>

#include "foundation/containers/Pair.h"
#include "foundation/strings/StringPL.h"

using XMLAttributePL = Pair<StringPL, StringPL>;  // {name, value}
using XMLAttributePointers = std::vector<const XMLAttributePL*>;

class XMLHandler {
public:
    virtual ~XMLHandler() = default;
    // The attributes in document order.
    virtual void StartElement(const StringPL& name, const XMLAttributePointers& attributes) = 0;
    virtual void EndElement(const StringPL& name) = 0;
    virtual void Characters(const StringPL& text) = 0;
    // Does nothing unless overridden, so the declaration is dropped.
    virtual void ProcessingInstruction(const StringPL& name, const XMLAttributePointers& attributes) {
        (void)name;
        (void)attributes;
    }
};
