#include "formats/xml/XMLWriter.h"

#include <array>
#include <cstring>

#include "foundation/text/AutoUString.h"

namespace {

// The reference that replaces each byte, or null where the byte passes
// unchanged. Bytes from 0x80 on pass, so UTF-8 sequences are copied as they are.
using EscapeTable = std::array<const char*, 256>;

constexpr EscapeTable MakeTable(bool forAttributes) {
    EscapeTable table{};
    table['<'] = "&lt;";
    table['&'] = "&amp;";
    table['>'] = "&gt;";
    if (forAttributes) {
        table['"'] = "&quot;";
    } else {
        table['\r'] = "&#xd;";
    }
    return table;
}

constexpr EscapeTable cCharacterDataReferences = MakeTable(false);
constexpr EscapeTable cAttributeReferences = MakeTable(true);

}  // namespace

XMLWriter::XMLWriter(UTextReceiver<UTF8>& output, const XMLFormatStyle& layout) : m_output(output), m_layout(layout) {}

void XMLWriter::Write(const char* literal) { Write(EncodingCast<UStringRef<UTF8>>(literal)); }

void XMLWriter::Write(UStringRef<UTF8> text) { m_output.Receive(text.Units()); }

void XMLWriter::CloseStartTag() {
    if (m_state != writingAttributes) return;
    Write(">");
    m_state = inElement;
}

void XMLWriter::LineFeed() { Write("\n"); }

void XMLWriter::Tabs(size_t count) {
    for (size_t i = 0; i < count; ++i) Write("\t");
}

void XMLWriter::LineFeedAfterEndTag() {
    if (m_layout.HasLineBreaks() && m_state == afterEndTag) LineFeed();
}

void XMLWriter::BeginDocument(bool withEncoding) {
    m_output.Start(UTF8{});
    Write(withEncoding ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version=\"1.0\"?>");
}

void XMLWriter::BeginElement(const char* name) { BeginElement(EncodingCast<UStringRef<UTF8>>(name)); }

void XMLWriter::BeginElement(UStringRef<UTF8> name) {
    CloseStartTag();
    if (m_layout.HasLineBreaks()) {
        LineFeed();
        if (m_layout.IsIndented()) Tabs(m_openElements.size());
    }
    Write("<");
    Write(name);
    m_openElements.emplace_back(MakeUString(name));
    m_state = writingAttributes;
}

void XMLWriter::AddAttribute(const char* name, UStringRef<UTF8> value) {
    AddAttribute(EncodingCast<UStringRef<UTF8>>(name), value);
}

void XMLWriter::AddAttribute(UStringRef<UTF8> name, UStringRef<UTF8> value) {
    Write(" ");
    Write(name);
    Write("=\"");
    WriteEscaped(value, cAttributeReferences.data());
    Write("\"");
}

void XMLWriter::WriteString(UStringRef<UTF8> text) {
    CloseStartTag();
    LineFeedAfterEndTag();
    WriteEscaped(text, cCharacterDataReferences.data());
    m_state = afterText;
}

void XMLWriter::WriteCData(UStringRef<UTF8> text) {
    CloseStartTag();
    LineFeedAfterEndTag();
    Write("<![CDATA[");
    Write(text);
    Write("]]>");
    m_state = afterText;
}

void XMLWriter::EndElement() {
    CloseStartTag();
    if (m_openElements.empty()) return;
    const SharedUString<UTF8>& name = m_openElements.back();
    if (m_state == afterEndTag && m_layout.HasLineBreaks()) {
        LineFeed();
        if (m_layout.IsIndented()) Tabs(m_openElements.size() - 1);
    }
    Write("</");
    Write(name.Ref());
    Write(">");
    m_state = afterEndTag;
    m_openElements.pop_back();
}

void XMLWriter::EndDocument() {
    while (!m_openElements.empty()) EndElement();
    m_output.ReceiveEnd();
}

void XMLWriter::WriteEscaped(UStringRef<UTF8> text, const char* const* references) {
    const uint8_t* run = text.begin;
    for (const uint8_t* at = text.begin; at != text.end; ++at) {
        const char* reference = references[*at];
        if (!reference) continue;
        if (run != at) Write(UStringRef<UTF8>{run, at, false});
        Write(reference);
        run = at + 1;
    }
    Write(UStringRef<UTF8>{run, text.end, false});
}
