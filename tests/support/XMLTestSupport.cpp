#include "support/XMLTestSupport.h"

#include "support/TestSupport.h"

namespace testsupport {

PlainElement Plain(const XMLElement& element) {
    PlainElement plain;
    plain.name = Str(element.m_name.Ref());
    for (const auto& [name, value] : element.m_attributes) plain.attributes[Str(name.Ref())] = Str(value.Ref());
    plain.text = Str(element.GetValue());
    for (const XMLElement& child : element.m_children) plain.children.push_back(Plain(child));
    return plain;
}

PlainElement Plain(const XMLElementPL& element) {
    PlainElement plain;
    plain.name = element.m_name.AsChar();
    // The later of two equal names wins, as in the UTF-8 reader's map.
    for (const XMLAttributePL& attribute : element.m_attributes) {
        plain.attributes[attribute.first.AsChar()] = attribute.second.AsChar();
    }
    plain.text = std::string(element.m_text.AsChar(), element.m_text.GetLength());
    for (const XMLElementPL& child : element.GetElementList()) plain.children.push_back(Plain(child));
    return plain;
}

std::string Describe(const PlainElement& element, int depth) {
    std::string text(depth * 2, ' ');
    text += "<" + element.name;
    for (const auto& [name, value] : element.attributes) text += " " + name + "='" + value + "'";
    text += "> text='" + element.text + "'\n";
    for (const PlainElement& child : element.children) text += Describe(child, depth + 1);
    return text;
}

int XmllintStatus(const std::string& document) {
    return RunCommand("xmllint --noout - 2>&1", document).exitCode;
}

}  // namespace testsupport
