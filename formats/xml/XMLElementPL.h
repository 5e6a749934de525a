// XMLElementPL: one element of the portable XML tree: name, attributes in
// document order (duplicates kept), all of its character data concatenated,
// and its child elements in document order. A value type: copying copies
// the whole subtree. Copying and destroying walk the subtree with a list of
// their own rather than the call stack, so a tree nested hundreds of
// thousands of levels deep (a 2 MiB frame of start tags) is safe.
// An element can be Reset to describe a new start tag while keeping its
// children for reuse: XMLTreeParserPL rewrites the previous document's
// nodes in place. Callers read the children only through GetElementList,
// which drops the children that a later document did not reuse.
// An element belongs to one thread at a time.
#pragma once

#include <list>
#include <optional>
#include <vector>

#include "formats/xml/XMLHandler.h"
#include "foundation/strings/StringPL.h"

class XMLElementPL {
public:
    using ElementList = std::list<XMLElementPL>;

    XMLElementPL() = default;
    // Empty text, no children; the pairs are copied in order.
    XMLElementPL(const StringPL& name, const std::vector<XMLAttributePL>& attributes);
    XMLElementPL(const StringPL& name, const XMLAttributePointers& attributes);
    // The copy has no reuse position (it would designate the source's list);
    // it holds the children the source's current document has so far, and
    // the source is left unchanged.
    XMLElementPL(const XMLElementPL& other);
    XMLElementPL(XMLElementPL&& other) noexcept;
    XMLElementPL& operator=(const XMLElementPL& other);
    XMLElementPL& operator=(XMLElementPL&& other) noexcept;
    ~XMLElementPL();

    // Appends a copy at the end of the children and returns the stored child.
    XMLElementPL& AddChildElement(const XMLElementPL& element);
    // The child that receives a new start tag: the next child left from the
    // previous document when one is there (Reset with name and attributes),
    // else a new child appended at the end.
    XMLElementPL& AddChildElement(const StringPL& name, const XMLAttributePointers& attributes);
    // The element describes a new start tag: name and attributes replaced,
    // text emptied, the children kept and offered for reuse from the first.
    void Reset(const StringPL& name, const XMLAttributePointers& attributes);
    // Asks for the texts of the child the next start tag would reuse, whose
    // node was asked for when the child before it was taken: called when
    // that child ends, ahead of the next start tag.
    void PrefetchNextReused() const;
    // The children, after dropping those that were offered for reuse and not
    // taken.
    const ElementList& GetElementList() const;

    // An attribute whose name equals name ignoring ASCII case.
    bool HasAttribute(const char* name) const;
    // The value of the first such attribute, or a shared empty text when
    // there is none; never throws.
    const StringPL& GetAttribute(const char* name) const;

    StringPL m_name;
    std::vector<XMLAttributePL> m_attributes;
    StringPL m_text;

private:
    // Name, attributes and text only.
    void CopyOwnFields(const XMLElementPL& other);
    // The end of the children that belong to the current document: the
    // reuse position while one is set.
    ElementList::iterator LiveEnd() const;
    // Frees the subtree below this element without recursion.
    void DestroyChildren();

    mutable ElementList m_children;
    mutable std::optional<ElementList::iterator> m_reuse;
};
