// The UTF-8 XML reader on arbitrary bytes: fed whole or in pieces it builds
// trees of the same shape, which can be read, copied, written back with the
// UTF-8 writer, read again and destroyed, whatever their depth.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "formats/xml/SimpleXMLSAXParser.h"
#include "formats/xml/XMLTreeParser.h"
#include "formats/xml/XMLWriter.h"
#include "foundation/text/UStringBuilder.h"

namespace {

// Start and end tags in document order through a work list, not the call
// stack; a null entry closes the element opened before its children.
void WriteTree(XMLWriter& writer, const XMLElement& root) {
    std::vector<const XMLElement*> pending{&root};
    while (!pending.empty()) {
        const XMLElement* element = pending.back();
        pending.pop_back();
        if (!element) {
            writer.EndElement();
            continue;
        }
        writer.BeginElement(element->m_name.Ref());
        for (const auto& [name, value] : element->m_attributes) writer.AddAttribute(name.Ref(), value.Ref());
        writer.WriteString(element->GetValue());
        pending.push_back(nullptr);
        for (auto child = element->m_children.rbegin(); child != element->m_children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
}

size_t CountElements(const XMLElement& root) {
    size_t count = 0;
    std::vector<const XMLElement*> pending{&root};
    while (!pending.empty()) {
        const XMLElement* element = pending.back();
        pending.pop_back();
        ++count;
        for (const XMLElement& child : element->m_children) pending.push_back(&child);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const auto root = XMLTreeParser::Parse(ConstData(data, static_cast<uint32_t>(size)));
    // The same bytes in pieces of a size the first byte picks.
    XMLTreeParser tree;
    SimpleXML::SAXParser pieces(tree);
    const size_t piece = size ? 1 + data[0] % 13 : 1;
    for (size_t at = 0; at < size; at += piece) {
        pieces.Parse(ConstData(data + at, static_cast<uint32_t>(std::min(piece, size - at))));
    }
    const auto fromPieces = tree.TakeRoot();
    if (!root || !fromPieces) {
        if (root || fromPieces) std::abort();
        return 0;
    }
    if (CountElements(*root) != CountElements(*fromPieces)) std::abort();
    for (const auto& [name, value] : root->m_attributes) {
        if (!root->HasAttribute(name.Ref())) std::abort();
        (void)root->GetAttribute(name.Ref());
    }
    const XMLElement copy(*root);
    if (CountElements(copy) != CountElements(*root)) std::abort();

    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle{XMLFormatStyle::compact});
    writer.BeginDocument(true);
    WriteTree(writer, copy);
    writer.EndDocument();
    const AutoUString<UTF8> written = text.TakeResult();
    // Reading what was written must not fail either.
    (void)XMLTreeParser::Parse(written.Ref());
    return 0;
}
