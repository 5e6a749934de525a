// XMLTreeParser: reads a UTF-8 XML document into a tree of XMLElement nodes
// through SimpleXML::SAXParser. Nothing is reported as an error: a text
// without a start tag gives a null root, malformed text whatever tree its
// events build, elements still open at the end are part of the tree as far
// as they were read. A later top-level element replaces the earlier one; an
// end tag closes the innermost open element whatever its name; character
// data outside the root is dropped. Parse keeps all of its state local, so
// any number of threads may parse at once.
#pragma once

#include <cstddef>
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
    // What the parser holds for one depth of the document.
    struct Level {
        // The elements of this depth read so far under the open element
        // above (the tops: the current top-level element); the last one is
        // open while the parser is this deep. They go to their parent, in
        // a list of exactly their number, when it ends: growing each
        // element's own list as children come would leave most lists with
        // room for children that never come.
        std::vector<XMLElement> elements;
        // The character data of the open element of this depth so far,
        // given to it in one piece when it ends: most texts come in several
        // pieces (references split them), and growing the element's own
        // text piece by piece would allocate and copy several times.
        std::string text;
    };

    // Element names, each text shared by every element of that name.
    XMLNameTable m_names;
    // By depth, the top level first; kept from element to element, so the
    // buffers are reused.
    std::vector<Level> m_levels;
    // The number of open elements.
    size_t m_depth = 0;

    // Gives the innermost open element its text and children and closes it.
    void CloseInnermost();
};
