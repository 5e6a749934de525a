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
    if (m_openElements.empty()) {
        m_root = std::make_unique<XMLElement>(m_names.Name(name), std::move(attributes));
        m_openElements.push_back(m_root.get());
        return;
    }
    XMLElement& child = m_openElements.back()->AddChildElement(m_names.Name(name), std::move(attributes));
    m_openElements.push_back(&child);
}

void XMLTreeParser::EndElement() {
    if (!m_openElements.empty()) m_openElements.pop_back();
}

void XMLTreeParser::Characters(const UStringRef<UTF8>& text) {
    if (m_openElements.empty()) return;
    m_openElements.back()->AppendCharacters(text);
}
