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

namespace {

// Enough for the vocabulary of any protocol message; past it, names are
// simply not shared.
constexpr size_t cMaxSharedNames = 512;

}  // namespace

SharedUString<UTF8> XMLTreeParser::Name(UStringRef<UTF8> name) {
    const std::string_view key(reinterpret_cast<const char*>(name.begin), name.Length());
    const auto found = m_names.find(key);
    if (found != m_names.end()) return found->second;
    SharedUString<UTF8> text(MakeUString(name));
    if (m_names.size() >= cMaxSharedNames) return text;
    const std::string_view ownKey(reinterpret_cast<const char*>(text.Begin()), text.Length());
    m_names.emplace(ownKey, text);
    return text;
}

void XMLTreeParser::StartElement(UStringRef<UTF8> name, const XMLAttributeMap& attributes) {
    if (m_openElements.empty()) {
        m_root = std::make_unique<XMLElement>(Name(name), attributes);
        m_openElements.push_back(m_root.get());
        return;
    }
    XMLElement& child = m_openElements.back()->AddChildElement(Name(name), attributes);
    m_openElements.push_back(&child);
}

void XMLTreeParser::EndElement() {
    if (!m_openElements.empty()) m_openElements.pop_back();
}

void XMLTreeParser::Characters(UStringRef<UTF8> text) {
    if (m_openElements.empty()) return;
    m_openElements.back()->AppendCharacters(text);
}
