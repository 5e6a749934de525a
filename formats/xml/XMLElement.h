// XMLElement: one element of the UTF-8 XML tree: name, attributes by name
// (ordered by the byte order of the names, one value each), all of its
// character data concatenated (the white space between child elements
// included), and its children in document order, held by value. A value
// type: copying copies the subtree. Copying walks the subtree with a work
// list of its own rather than the call stack, and destroying recurses only a
// bounded number of levels before it does the same, so a tree nested
// hundreds of thousands of levels deep (a 2 MiB frame of start tags) is
// safe. Views from GetValue and GetAttribute live as long as the element.
// An element belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/xml/XMLReceiver.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"

// GetAttribute of a name the element does not have.
ZIV_EXCEPTION_CLASS(NoSuchAttribute, DebuggableException);

class XMLElement {
public:
    XMLElement() = default;
    // No text, no children; the map is copied.
    XMLElement(UStringRef<UTF8> name, const XMLAttributeMap& attributes);
    XMLElement(const char* name, const XMLAttributeMap& attributes);
    XMLElement(const SharedUString<UTF8>& name, const XMLAttributeMap& attributes);
    XMLElement(const SharedUString<UTF8>& name, XMLAttributeMap&& attributes);
    XMLElement(const XMLElement& other);
    XMLElement(XMLElement&& other) noexcept = default;
    XMLElement& operator=(const XMLElement& other);
    XMLElement& operator=(XMLElement&& other) noexcept;
    ~XMLElement();

    // Appends a copy and returns the stored child (valid until the next child
    // is added to this element).
    XMLElement& AddChildElement(const XMLElement& element);
    XMLElement& AddChildElement(XMLElement&& element);
    // Appends a new child made from a name and attributes, without a copy.
    XMLElement& AddChildElement(const SharedUString<UTF8>& name, const XMLAttributeMap& attributes);
    XMLElement& AddChildElement(const SharedUString<UTF8>& name, XMLAttributeMap&& attributes);
    void AppendCharacters(const UStringRef<UTF8>& text);
    // A view of the character data; the null view when there is none.
    UStringRef<UTF8> GetValue() const;
    // Names match exactly, byte for byte.
    bool HasAttribute(UStringRef<UTF8> name) const;
    bool HasAttribute(const char* name) const;
    // Throws NoSuchAttribute when the element has no attribute of that name.
    UStringRef<UTF8> GetAttribute(UStringRef<UTF8> name) const;
    UStringRef<UTF8> GetAttribute(const char* name) const;

    SharedUString<UTF8> m_name;
    XMLAttributeMap m_attributes;
    // UTF-8 bytes; most texts of a message are short enough to be held in
    // place, without a heap block of their own.
    std::string m_text;
    std::vector<XMLElement> m_children;

private:
    // Name, attributes and text only.
    void CopyOwnFields(const XMLElement& other);
    // Frees the subtree below this element, recursing only to a bounded depth.
    void DestroyChildren() noexcept;
};
