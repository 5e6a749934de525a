// XMLTreeParserPL: a SimpleXMLParserPL that is its own handler and builds a
// tree of XMLElementPL nodes. Parsing a second document with the same parser
// rewrites the first document's nodes in place and allocates only for
// elements beyond the old tree's shape. Nothing is reported as an error:
// callers test m_root (null until the first start tag), its name and its
// children. A later top-level element replaces the earlier one; an end tag
// closes the innermost open element whatever its name; character data
// outside the root is dropped. The parser owns m_root and the whole tree;
// it belongs to one thread.
#pragma once

#include <memory>
#include <vector>

#include "formats/xml/SimpleXMLParserPL.h"
#include "formats/xml/XMLElementPL.h"

class XMLTreeParserPL : public SimpleXMLParserPL {
public:
    XMLTreeParserPL() = default;

    // Forgets the open elements; the root and the tokenizer state stay.
    void Reset();

    void StartElement(const StringPL& name, const XMLAttributePointers& attributes) override;
    void EndElement(const StringPL& name) override;
    // Appended to the innermost open element up to its first zero byte.
    void Characters(const StringPL& text) override;

    std::unique_ptr<XMLElementPL> m_root;

private:
    std::vector<XMLElementPL*> m_openElements;  // root first; not owning
};
