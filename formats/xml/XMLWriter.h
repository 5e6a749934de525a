// XMLWriter: turns a sequence of calls (declaration, start element,
// attribute, character data, CDATA, end element) into UTF-8 XML text pushed,
// piece by piece, into a UTextReceiver<UTF8>. It validates nothing, does not
// check the order of calls, never writes the empty-element form "<a/>", and
// copies only the names of the open elements. Text and attribute values go
// to the receiver as views of the caller's text between the escaped bytes.
//   UStringBuilder<UTF8> text;
//   XMLWriter writer(text, XMLFormatStyle{XMLFormatStyle::indented});
//   writer.BeginDocument(true); writer.BeginElement("ClientToUI"); ...
// The receiver is not owned. A writer writes one document on one thread;
// whatever the receiver throws passes out and leaves the writer unusable.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/xml/XMLFormatStyle.h"
#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"
#include "foundation/text/UTextReceiver.h"

class XMLWriter {
public:
    enum State : uint32_t { start = 0, writingAttributes = 1, inElement = 2, afterText = 3, afterEndTag = 4 };

    // Binds the output and copies the layout; writes nothing.
    XMLWriter(UTextReceiver<UTF8>& output, const XMLFormatStyle& layout);
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // Starts the output, then writes <?xml version="1.0" encoding="UTF-8"?>
    // (without the encoding when withEncoding is false). No line feed.
    void BeginDocument(bool withEncoding);
    // Opens a start tag "<name"; attributes may follow until the next call
    // of another kind. The name is written unchanged and copied.
    void BeginElement(UStringRef<UTF8> name);
    void BeginElement(const char* name);
    // ' name="value"' with the value escaped (<, &, >, double quote). Only
    // directly after BeginElement or another AddAttribute.
    void AddAttribute(UStringRef<UTF8> name, UStringRef<UTF8> value);
    void AddAttribute(const char* name, UStringRef<UTF8> value);
    // Character data: <, &, > and carriage return become references.
    void WriteString(UStringRef<UTF8> text);
    // "<![CDATA[" text "]]>"; the text must not hold "]]>".
    void WriteCData(UStringRef<UTF8> text);
    // Closes the innermost open element (one must be open).
    void EndElement();
    // Closes every open element, innermost first, then ends the output.
    void EndDocument();

    State CurrentState() const { return m_state; }
    uint32_t OpenElementCount() const { return static_cast<uint32_t>(m_openElements.size()); }

private:
    void Write(const char* literal);
    void Write(UStringRef<UTF8> text);
    void CloseStartTag();
    void LineFeed();
    void Tabs(size_t count);
    void LineFeedAfterEndTag();
    // Runs of text needing no escaping go out as views; each byte with a
    // reference in the table is replaced by it.
    void WriteEscaped(UStringRef<UTF8> text, const char* const* references);

    UTextReceiver<UTF8>& m_output;
    XMLFormatStyle m_layout;
    std::vector<SharedUString<UTF8>> m_openElements;
    State m_state = start;
};
