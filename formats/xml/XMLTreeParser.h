// XMLTreeParser: reads a UTF-8 XML document into a tree of XMLElement nodes
// through SimpleXML::SAXParser. Nothing is reported as an error: a text
// without a start tag gives a null root, malformed text whatever tree its
// events build, elements still open at the end are part of the tree as far
// as they were read. A later top-level element replaces the earlier one; an
// end tag closes the innermost open element whatever its name; character
// data outside the root is dropped. Parse keeps all of its state local, so
// any number of threads may parse at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLNameTable.h"
#include "formats/xml/XMLReceiver.h"
#include "foundation/bytes/ConstData.h"

class XMLTreeParser : public XMLReceiver {
public:
    // The root of the whole text parsed in one call; null without a start
    // tag. Throws std::bad_alloc.
    static std::unique_ptr<XMLElement> Parse(ConstData text);
    static std::unique_ptr<XMLElement> Parse(UStringRef<UTF8> text);

    XMLTreeParser() = default;

    void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) override;
    // Moves the map into the new element.
    void TakeStartElement(const UStringRef<UTF8>& name, XMLAttributeMap&& attributes) override;
    void EndElement() override;
    void Characters(const UStringRef<UTF8>& text) override;

    // Hands the root over, its open elements' texts given to them; the
    // parser is left without a root.
    std::unique_ptr<XMLElement> TakeRoot();

private:
    std::unique_ptr<XMLElement> m_root;
    // Element names, each text shared by every element of that name.
    XMLNameTable m_names;
    // The path from the root to the element receiving content. Only the
    // innermost element's children grow while it is open, so the pointers
    // into the parents' child vectors stay valid.
    std::vector<XMLElement*> m_openElements;
    // The character data of each open element so far, by depth, given to
    // the element in one piece when it ends: most texts come in several
    // pieces (references split them), and growing the element's own text
    // piece by piece would allocate and copy several times. The buffers are
    // kept from element to element.
    std::vector<std::string> m_pendingTexts;

    // Gives the innermost open element its text and closes it.
    void CloseInnermost();
};
