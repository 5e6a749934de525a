// ComplianceTreeParser: the tree parser the compliance documents are read
// with; it also counts the elements still open, so that a document cut off
// in the middle (IsComplete false) is told from a whole one. Owns its tree;
// one thread.
#pragma once

#include <cstdint>

#include "formats/xml/XMLTreeParserPL.h"

class ComplianceTreeParser : public XMLTreeParserPL {
public:
    void StartElement(const StringPL& name, const XMLAttributePointers& attributes) override {
        XMLTreeParserPL::StartElement(name, attributes);
        ++m_openCount;
    }
    void EndElement(const StringPL& name) override {
        XMLTreeParserPL::EndElement(name);
        if (m_openCount > 0) --m_openCount;
    }
    // A root was read and every element was closed again.
    bool IsComplete() const { return m_root != nullptr && m_openCount == 0; }
    uint64_t OpenCount() const { return m_openCount; }

private:
    uint64_t m_openCount = 0;
};
