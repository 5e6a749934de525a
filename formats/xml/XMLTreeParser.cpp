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
    XMLElement* opened;
    if (m_openElements.empty()) {
        m_root = std::make_unique<XMLElement>(m_names.Name(name), std::move(attributes));
        opened = m_root.get();
    } else {
        opened = &m_openElements.back()->AddChildElement(m_names.Name(name), std::move(attributes));
    }
    m_openElements.push_back(opened);
    if (m_pendingTexts.size() < m_openElements.size()) m_pendingTexts.emplace_back();
}

void XMLTreeParser::CloseInnermost() {
    std::string& text = m_pendingTexts[m_openElements.size() - 1];
    if (!text.empty()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        m_openElements.back()->m_text.assign(bytes, bytes + text.size());
        text.clear();
    }
    m_openElements.pop_back();
}

void XMLTreeParser::EndElement() {
    if (!m_openElements.empty()) CloseInnermost();
}

void XMLTreeParser::Characters(const UStringRef<UTF8>& text) {
    if (m_openElements.empty()) return;
    m_pendingTexts[m_openElements.size() - 1].append(reinterpret_cast<const char*>(text.begin), text.Length());
}

std::unique_ptr<XMLElement> XMLTreeParser::TakeRoot() {
    while (!m_openElements.empty()) CloseInnermost();
    return std::move(m_root);
}
