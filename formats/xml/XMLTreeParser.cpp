#include "formats/xml/XMLTreeParser.h"

#include "formats/xml/SimpleXMLSAXParser.h"

std::unique_ptr<XMLElement> XMLTreeParser::Parse(ConstData text) {
    XMLTreeParser tree;
    SimpleXML::SAXParser parser(tree);
    parser.Parse(text);
    return tree.TakeRoot();
}

std::unique_ptr<XMLElement> XMLTreeParser::Parse(UStringRef<UTF8> text) {
    return Parse(EncodingCast<ConstData>(text));
}

void XMLTreeParser::StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) {
    TakeStartElement(name, XMLAttributeMap(attributes));
}

void XMLTreeParser::TakeStartElement(const UStringRef<UTF8>& name, XMLAttributeMap&& attributes) {
    if (m_levels.size() == m_depth) m_levels.emplace_back();
    std::vector<XMLElement>& elements = m_levels[m_depth].elements;
    // A later top-level element replaces the earlier one.
    if (m_depth == 0) elements.clear();
    elements.emplace_back(m_names.Name(name), std::move(attributes));
    ++m_depth;
}

namespace {

// From this many children on, an element takes the list they were gathered
// in as it is: moving them one by one into a list of their exact number
// would cost more than the unused room at the list's end (less than the
// list's own size, and mostly never touched).
constexpr size_t cChildrenTakenWhole = 16;

}  // namespace

void XMLTreeParser::CloseInnermost() {
    const size_t depth = m_depth - 1;
    Level& level = m_levels[depth];
    XMLElement& element = level.elements.back();
    if (!level.text.empty()) {
        element.m_text.assign(level.text);
        level.text.clear();
    }
    if (depth + 1 < m_levels.size()) {
        std::vector<XMLElement>& children = m_levels[depth + 1].elements;
        if (children.size() >= cChildrenTakenWhole) {
            element.m_children.swap(children);
        } else if (!children.empty()) {
            element.m_children.reserve(children.size());
            for (XMLElement& child : children) element.m_children.push_back(std::move(child));
            children.clear();
        }
    }
    m_depth = depth;
}

void XMLTreeParser::EndElement() {
    if (m_depth != 0) CloseInnermost();
}

void XMLTreeParser::Characters(const UStringRef<UTF8>& text) {
    if (m_depth == 0) return;
    m_levels[m_depth - 1].text.append(reinterpret_cast<const char*>(text.begin), text.Length());
}

std::unique_ptr<XMLElement> XMLTreeParser::TakeRoot() {
    while (m_depth != 0) CloseInnermost();
    if (m_levels.empty() || m_levels[0].elements.empty()) return nullptr;
    auto root = std::make_unique<XMLElement>(std::move(m_levels[0].elements.back()));
    m_levels[0].elements.clear();
    return root;
}
