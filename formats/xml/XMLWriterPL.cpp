#include "formats/xml/XMLWriterPL.h"

#include <cstring>


const XMLAttributeListPL XMLWriterPL::emptyAttributeList;

namespace {

bool IsAsciiLetter(byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// First byte a letter, "_" or ":"; then letters, digits, ".", "-", "_", ":"
// and 0xB7 (the middle dot of Latin-1 text).
bool IsValidName(ConstData name) {
    if (name.IsEmpty()) return false;
    const byte first = name[0];
    if (!IsAsciiLetter(first) && first != '_' && first != ':') return false;
    for (uint32_t i = 1; i < name.Length(); ++i) {
        const byte c = name[i];
        const bool valid = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
                           c == ':' || c == 0xB7;
        if (!valid) return false;
    }
    return true;
}

StringPL ToStringPL(ConstData bytes) { return StringPL(bytes.Chars(), bytes.Length()); }

// The dashes that would make a comment ill-formed: each dash directly after
// another is dropped, so a run of any length leaves one dash.
StringPL WithoutDoubleDashes(const StringPL& text, bool& multiLine) {
    StringPL cleaned;
    multiLine = false;
    char previous = 0;
    for (uint32_t i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetAt(static_cast<int>(i));
        if (i > 0 && c == '\n') multiLine = true;
        if (c == '-' && previous == '-') continue;
        cleaned.Append(&c, 1);
        previous = c;
    }
    return cleaned;
}

constexpr char cHexDigits[] = "0123456789abcdef";

}  // namespace

XMLWriterPL::XMLWriterPL(LineReceiver& output, const XMLFormatStyle& layout) : m_output(output), m_layout(layout) {}

void XMLWriterPL::Write(ConstData bytes) { m_output.Receive(bytes); }

void XMLWriterPL::LineBreak() { m_output.ReceiveLineBreak(Range<uint32_t>{}); }

void XMLWriterPL::Tabs(size_t count) {
    for (size_t i = 0; i < count; ++i) Write("\t");
}

void XMLWriterPL::LineBreakAfterEndTag() {
    if (m_layout.HasLineBreaks() && m_state == afterEndTag) LineBreak();
}

void XMLWriterPL::BeginDocument(const StringPL& rootName, const XMLAttributeListPL& rootAttributes,
                                const NullOr<StringPL>& encoding) {
    m_output.Start(0);
    Write("<?xml version=\"1.0\"");
    if (!encoding.IsNull()) {
        Write(" encoding=\"");
        Write(ConstData(encoding.Value().AsChar(), encoding.Value().GetLength()));
        Write("\"");
    }
    Write("?>");
    BeginElement(rootName, rootAttributes);
}

void XMLWriterPL::BeginElement(const StringPL& name, const XMLAttributeListPL& attributes) {
    BeginElement(ConstData(name.AsChar(), name.GetLength()), attributes);
}

void XMLWriterPL::BeginElement(const char* name, const XMLAttributeListPL& attributes) {
    BeginElement(ConstData(name), attributes);
}

void XMLWriterPL::ValidateNames(ConstData name, const XMLAttributeListPL& attributes) const {
    if (!IsValidName(name)) {
        StringPL message;
        message.Format("Unable to write XML element with invalid element name '%s'", ToStringPL(name).AsChar());
        throw InvalidXMLElementName(message.AsChar());
    }
    // The shared empty list is never walked: its cursor is the one thing a
    // walk changes, and other threads may be using it.
    if (attributes.GetLength() == 0) return;
    attributes.ResetEnum();
    while (attributes.IsNext()) {
        const StringPL& attributeName = attributes.GetNext().first;
        if (IsValidName(ConstData(attributeName.AsChar(), attributeName.GetLength()))) continue;
        StringPL message;
        message.Format("Unable to write XML element '%s' with invalid attribute name '%s'", ToStringPL(name).AsChar(),
                       attributeName.AsChar());
        throw InvalidXMLAttributeName(message.AsChar());
    }
}

void XMLWriterPL::BeginElement(ConstData name, const XMLAttributeListPL& attributes) {
    if (m_validateNames) ValidateNames(name, attributes);
    if (m_layout.HasLineBreaks()) {
        LineBreak();
        if (m_layout.IsIndented()) Tabs(m_openElements.size());
    }
    Write("<");
    Write(name);
    if (attributes.GetLength() != 0) attributes.ResetEnum();
    while (attributes.IsNext()) {
        const Pair<StringPL, StringPL>& attribute = attributes.GetNext();
        Write(" ");
        Write(ConstData(attribute.first.AsChar(), attribute.first.GetLength()));
        Write("=\"");
        WriteEscaped(ConstData(attribute.second.AsChar(), attribute.second.GetLength()), false, true);
        Write("\"");
    }
    Write(">");
    m_openElements.push_back(ToStringPL(name));
    m_state = inElement;
}

void XMLWriterPL::EndElement() {
    if (m_openElements.empty()) return;
    if (m_state == afterEndTag && m_layout.HasLineBreaks()) {
        LineBreak();
        if (m_layout.IsIndented()) Tabs(m_openElements.size() - 1);
    }
    const StringPL& name = m_openElements.back();
    Write("</");
    Write(ConstData(name.AsChar(), name.GetLength()));
    Write(">");
    m_state = afterEndTag;
    m_openElements.pop_back();
}

void XMLWriterPL::WriteString(const StringPL& text) { WriteString(ConstData(text.AsChar(), text.GetLength())); }

void XMLWriterPL::WriteString(ConstData text) {
    LineBreakAfterEndTag();
    WriteEscaped(text, true, false);
    m_state = afterText;
}

void XMLWriterPL::WriteUTF8String(const char* text) {
    LineBreakAfterEndTag();
    WriteEscaped(ConstData(text), false, false);
    m_state = afterText;
}

void XMLWriterPL::WriteCDataString(const char* text) {
    LineBreakAfterEndTag();
    Write("<![CDATA[");
    Write(ConstData(text));
    Write("]]>");
    m_state = afterText;
}

void XMLWriterPL::WriteComment(StringPL text) {
    bool multiLine = false;
    const StringPL cleaned = WithoutDoubleDashes(text, multiLine);
    if (m_layout.HasLineBreaks()) LineBreak();
    Write("<!-- ");
    if (multiLine) LineBreak();
    Write(ConstData(cleaned.AsChar(), cleaned.GetLength()));
    if (multiLine) LineBreak();
    Write(" -->");
    m_state = afterText;
}

void XMLWriterPL::EndDocument() {
    while (!m_openElements.empty()) EndElement();
    m_output.ReceiveEnd(0);
}

void XMLWriterPL::WriteEscaped(ConstData text, bool escapeHighBytes, bool escapeQuote) {
    uint32_t run = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const byte c = text[i];
        const char* reference = nullptr;
        char hexReference[] = "&#x00;";
        if (c == '<') {
            reference = "&lt;";
        } else if (c == '&') {
            reference = "&amp;";
        } else if (c == '>') {
            reference = "&gt;";
        } else if (c == '"' && escapeQuote) {
            reference = "&quot;";
        } else if (c >= 0x80 && escapeHighBytes) {
            hexReference[3] = cHexDigits[c >> 4];
            hexReference[4] = cHexDigits[c & 0x0F];
            reference = hexReference;
        }
        if (!reference) continue;
        if (run != i) Write(text.Sub(run, i));
        Write(ConstData(reference));
        run = i + 1;
    }
    if (run != text.Length()) Write(text.From(run));
}
