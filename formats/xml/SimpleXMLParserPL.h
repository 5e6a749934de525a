// SimpleXMLParserPL: the portable layer's XML tokenizer, a state machine
// defined one byte at a time (ParsePlain runs it so); Parse scans runs of
// ordinary bytes and the common shapes of tags and references directly, to
// the same effect. It reports start tags, end tags, character data
// and processing instructions to an XMLHandler, decodes the references the
// system's writers make (&lt; &gt; &amp; &quot; and &#x..; below 256) and
// skips comments. It never rejects input: every byte is consumed, and text
// outside the syntax only yields other events. Quirks the notification
// program and the compliance interface rely on, kept on purpose:
//   - "<a/>" is read as the end tag of a (no start tag is reported);
//   - only the space byte separates; a tab or line feed joins the name;
//   - a "-" in a start-tag name is dropped, a second one starts a comment;
//   - an "&" without a later ";" swallows everything up to the next ";";
//   - character data after the last tag is never reported.
// The parser can be fed a document in pieces of any size; all state carries
// over. After a complete document it can read the next one. A parser and its
// handler belong to one thread. The decoded entity texts are shared
// constants, safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/xml/XMLHandler.h"
#include "foundation/strings/StringPL.h"

class SimpleXMLParserPL : public XMLHandler {
public:
    enum State : uint32_t {
        readingText = 0,
        readingTextEntity = 1,
        readingTagName = 2,
        readingEndTagName = 3,
        inTag = 4,
        readingAttributeName = 5,
        beforeAttributeValue = 6,
        readingAttributeValue = 7,
        readingValueEntity = 8,
        inComment = 9,
        inCData = 10,
    };

    // The parser is its own handler (a subclass overrides the events).
    SimpleXMLParserPL();
    // The events go to handler, which must outlive the parser's use.
    explicit SimpleXMLParserPL(XMLHandler& handler);
    SimpleXMLParserPL(const SimpleXMLParserPL&) = delete;
    SimpleXMLParserPL& operator=(const SimpleXMLParserPL&) = delete;

    // Feeds length bytes; 0 does nothing. What the handler throws passes out.
    void Parse(const char* data, uint32_t length);
    void Parse(const StringPL& text) { Parse(text.AsChar(), text.GetLength()); }
    // The same events with every byte taken through the state table alone,
    // without the scans over runs: the plain reading, kept as the reference
    // the scanning one is tested against.
    void ParsePlain(const char* data, uint32_t length);

    State CurrentState() const { return m_state; }
    // False while no text handed to an event can hold a zero byte (none in
    // the input so far, none decoded from a reference), so handlers that cut
    // texts at the first zero byte may skip looking for it.
    bool MayHoldZeroBytes() const { return m_mayHoldZeroBytes; }

    // The events do nothing here.
    void StartElement(const StringPL& name, const XMLAttributePointers& attributes) override;
    void EndElement(const StringPL& name) override;
    void Characters(const StringPL& text) override;

protected:
    // Runs the leaving action of the current state, the entering action of
    // the new one, then makes it current.
    void TransitionState(State newState);
    // The collected entity text ("&" up to ";") decoded, or unchanged; valid
    // until the next reference is decoded.
    const StringPL& DecodeEscapeString();

private:
    // One byte through the state table.
    void Step(char c);
    // Bytes that only extend the current text, name, value or reference, taken as one
    // run; returns where the first byte with an action of its own stands.
    const char* AppendRun(const char* at, const char* end);
    void Leave(State newState);
    void Enter(State newState);
    // Reports the collected text, if any, and empties it.
    void LeaveText();
    // The next attribute slot, emptied, receives the name and value.
    void EnterTag();
    void ReportTag();
    // From text, after its "<" or "&": the table's work on the common
    // shapes of tags and references done directly; returns where the table
    // takes over.
    const char* ReadTag(const char* at, const char* end);
    const char* ReadTextReference(const char* at, const char* end);
    const char* ReadValue(const char* at, const char* end);

    State m_state = readingText;
    char m_byte = 0;
    char m_olderByte = 0;  // look-behind inside CDATA; 0 means none yet
    char m_newerByte = 0;
    char m_quote = 0;
    StringPL m_text;
    StringPL m_entity;
    StringPL m_decoded;  // the byte of the last character reference
    StringPL m_tagName;
    XMLAttributePointers m_attributePointers;
    std::vector<XMLAttributePL> m_attributeStore;  // reused from tag to tag; only grows
    StringPL* m_attributeName = nullptr;
    StringPL* m_attributeValue = nullptr;
    uint32_t m_attributeCount = 0;
    uint32_t m_dashCount = 0;
    bool m_mayHoldZeroBytes = false;
    XMLHandler* m_handler;
};
