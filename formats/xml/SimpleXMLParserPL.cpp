#include "formats/xml/SimpleXMLParserPL.h"

#include <cstring>

#include "foundation/bytes/FindEitherByte.h"

namespace {

constexpr char cSpace = ' ';
constexpr char cCDataTagName[] = "![CDATA[";
constexpr uint32_t cCDataTagNameLength = sizeof(cCDataTagName) - 1;

// Shared, never changed after construction.
const StringPL cDecodedLessThan("<");
const StringPL cDecodedGreaterThan(">");
const StringPL cDecodedAmpersand("&");
const StringPL cDecodedQuote("\"");

// Byte-wise equality with a literal, without a pass over the text for its length.
template <size_t N>
bool Equals(const StringPL& text, const char (&literal)[N]) {
    return text.GetLength() == N - 1 && std::memcmp(text.AsChar(), literal, N - 1) == 0;
}

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first c in [at, end), or end. Inline and byte by byte: the runs it
// scans (names, references) are a few bytes long, shorter than a call's cost.
const char* FindByte(const char* at, const char* end, char c) {
    while (at != end && *at != c) ++at;
    return at;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr uint32_t cByteValues = 256;

// The number after "&#x" the way strtoul reads base 16: leading white space,
// a sign, an optional "0x", then digits up to the first non-digit. False
// when no digit stands there or the value is not a byte value (a negative
// number wraps far above it, as in strtoul).
bool ReadCharacterReference(const char* text, uint32_t& value) {
    while (IsCSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexValue(text[2]) >= 0) text += 2;
    if (HexValue(*text) < 0) return false;
    uint32_t number = 0;
    for (; HexValue(*text) >= 0; ++text) {
        if (number < cByteValues) number = number * 16 + static_cast<uint32_t>(HexValue(*text));
    }
    if (negative && number != 0) return false;
    if (number >= cByteValues) return false;
    value = number;
    return true;
}

}  // namespace

SimpleXMLParserPL::SimpleXMLParserPL() : m_handler(this) {}

SimpleXMLParserPL::SimpleXMLParserPL(XMLHandler& handler) : m_handler(&handler) {}

void SimpleXMLParserPL::StartElement(const StringPL&, const XMLAttributePointers&) {}
void SimpleXMLParserPL::EndElement(const StringPL&) {}
void SimpleXMLParserPL::Characters(const StringPL&) {}

void SimpleXMLParserPL::Parse(const char* data, uint32_t length) {
    if (!m_mayHoldZeroBytes && length != 0 && std::memchr(data, 0, length)) m_mayHoldZeroBytes = true;
    const char* at = data;
    const char* const end = data + length;
    while (at != end) {
        at = AppendRun(at, end);
        if (at == end) break;
        if (m_state == readingText) {
            at = *at == '<' ? ReadTag(at + 1, end) : ReadTextReference(at + 1, end);
            continue;
        }
        Step(*at++);
    }
}

void SimpleXMLParserPL::LeaveText() {
    if (m_text.IsEmpty()) return;
    m_handler->Characters(m_text);
    m_text.MakeEmpty();
}

// The effects of the state table for "&" in text, the reference and its ";"
// taken at once when the ";" is in this piece; else the reference is left
// open for the table.
const char* SimpleXMLParserPL::ReadTextReference(const char* at, const char* end) {
    LeaveText();
    m_entity.MakeEmpty();
    m_entity.Append("&", 1);
    m_state = readingTextEntity;
    const char* const semicolon = FindByte(at, end, ';');
    if (semicolon == end) return at;
    m_entity.Append(at, static_cast<uint32_t>(semicolon - at));
    m_entity.Append(";", 1);
    m_handler->Characters(DecodeEscapeString());
    m_state = readingText;
    return semicolon + 1;
}

// The effects of the state table for "<" and the tag after it, as far as it
// runs through the common shapes: an end tag, a start tag whose name holds
// no "-" and whose attributes are quoted values. At the first byte outside
// them (or the end of the piece) the state and the fields stand as the
// table would have left them, and the table goes on.
const char* SimpleXMLParserPL::ReadTag(const char* at, const char* end) {
    LeaveText();
    m_dashCount = 0;
    m_tagName.MakeEmpty();
    m_attributeCount = 0;
    m_state = readingTagName;
    if (at == end) return at;
    const char first = *at;
    if (first == '/') {
        m_state = readingEndTagName;
        const char* const close = FindByte(at + 1, end, '>');
        if (close == end) return at + 1;
        m_tagName.Append(at + 1, static_cast<uint32_t>(close - at - 1));
        m_handler->EndElement(m_tagName);
        m_state = readingText;
        return close + 1;
    }
    if (first == '!' || first == '-' || first == cSpace || first == '>') return at;
    const char* stop = at + 1;
    while (stop != end && *stop != cSpace && *stop != '/' && *stop != '>' && *stop != '-') ++stop;
    m_tagName.Append(at, static_cast<uint32_t>(stop - at));
    at = stop;
    if (at == end || *at == '/' || *at == '-') return at;
    if (*at == '>') {
        ReportTag();
        m_state = readingText;
        return at + 1;
    }
    ++at;  // the space after the name
    for (;;) {
        EnterTag();
        m_state = inTag;
        while (at != end && (*at == cSpace || *at == '?')) ++at;
        if (at == end) return at;
        if (*at == '>') {
            ReportTag();
            m_state = readingText;
            return at + 1;
        }
        const char* const equals = FindByte(at + 1, end, '=');
        m_attributeName->Append(at, static_cast<uint32_t>(equals - at));
        m_state = readingAttributeName;
        if (equals == end) return equals;
        m_state = beforeAttributeValue;
        at = equals + 1;
        while (at != end && *at != '"' && *at != '\'') ++at;
        if (at == end) return at;
        m_quote = *at++;
        m_state = readingAttributeValue;
        at = ReadValue(at, end);
        if (at == end || *at != m_quote) return at;
        ++m_attributeCount;
        ++at;
    }
}

// The value up to its closing quote, references whose ";" is in this piece
// decoded into it as the table does; returns where the quote, the end, or
// a reference left open for the table stands.
const char* SimpleXMLParserPL::ReadValue(const char* at, const char* end) {
    for (;;) {
        const char* const stop = FindEitherByte(at, end, m_quote, '&');
        m_attributeValue->Append(at, static_cast<uint32_t>(stop - at));
        if (stop == end || *stop == m_quote) return stop;
        const char* const semicolon = FindByte(stop + 1, end, ';');
        if (semicolon == end) return stop;
        m_entity.MakeEmpty();
        m_entity.Append(stop, static_cast<uint32_t>(semicolon - stop));
        m_entity.Append(";", 1);
        const StringPL& decoded = DecodeEscapeString();
        m_attributeValue->Append(decoded.AsChar(), decoded.GetLength());
        at = semicolon + 1;
    }
}

void SimpleXMLParserPL::ParsePlain(const char* data, uint32_t length) {
    if (!m_mayHoldZeroBytes && length != 0 && std::memchr(data, 0, length)) m_mayHoldZeroBytes = true;
    for (uint32_t i = 0; i < length; ++i) Step(data[i]);
}

const char* SimpleXMLParserPL::AppendRun(const char* at, const char* end) {
    const char* stop = at;
    StringPL* target = nullptr;
    switch (m_state) {
        case readingText:
            stop = FindEitherByte(at, end, '<', '&');
            target = &m_text;
            break;
        case readingAttributeValue:
            stop = FindEitherByte(at, end, m_quote, '&');
            target = m_attributeValue;
            break;
        case readingAttributeName:
            stop = FindByte(at, end, '=');
            target = m_attributeName;
            break;
        case readingEndTagName:
            stop = FindByte(at, end, '>');
            target = &m_tagName;
            break;
        case readingTextEntity:
        case readingValueEntity:
            stop = FindByte(at, end, ';');
            target = &m_entity;
            break;
        case readingTagName:
            // Byte by byte while the name could still become "![CDATA[".
            if (m_tagName.IsEmpty() || (m_tagName.GetAt(0) == '!' && m_tagName.GetLength() < cCDataTagNameLength)) {
                return at;
            }
            while (stop != end && *stop != cSpace && *stop != '/' && *stop != '>' && *stop != '-') ++stop;
            target = &m_tagName;
            break;
        default:
            return at;
    }
    if (stop != at) target->Append(at, static_cast<uint32_t>(stop - at));
    return stop;
}

void SimpleXMLParserPL::Step(char c) {
    m_byte = c;
    switch (m_state) {
        case readingText:
            if (c == '<') return TransitionState(readingTagName);
            if (c == '&') return TransitionState(readingTextEntity);
            m_text.Append(&c, 1);
            return;
        case readingTextEntity:
            if (c == ';') return TransitionState(readingText);
            m_entity.Append(&c, 1);
            return;
        case readingTagName:
            if (c == cSpace) {
                if (!m_tagName.IsEmpty()) TransitionState(inTag);
                return;
            }
            if (c == '/') return TransitionState(readingEndTagName);
            if (c == '>') return TransitionState(readingText);
            if (c == '-') {
                if (++m_dashCount == 2) TransitionState(inComment);
                return;
            }
            m_tagName.Append(&c, 1);
            if (Equals(m_tagName, cCDataTagName)) {
                m_tagName.MakeEmpty();
                m_olderByte = 0;
                m_newerByte = 0;
                TransitionState(inCData);
            }
            return;
        case readingEndTagName:
            if (c == '>') return TransitionState(readingText);
            m_tagName.Append(&c, 1);
            return;
        case inTag:
            if (c == cSpace || c == '?') return;
            if (c == '>') return TransitionState(readingText);
            return TransitionState(readingAttributeName);
        case readingAttributeName:
            if (c == '=') return TransitionState(beforeAttributeValue);
            m_attributeName->Append(&c, 1);
            return;
        case beforeAttributeValue:
            if (c == '"' || c == '\'') {
                m_quote = c;
                TransitionState(readingAttributeValue);
            }
            return;
        case readingAttributeValue:
            if (c == m_quote) return TransitionState(inTag);
            if (c == '&') return TransitionState(readingValueEntity);
            m_attributeValue->Append(&c, 1);
            return;
        case readingValueEntity:
            if (c == ';') return TransitionState(readingAttributeValue);
            m_entity.Append(&c, 1);
            return;
        case inComment:
            if (c == '-') {
                ++m_dashCount;
                return;
            }
            if (c == '>' && m_dashCount >= 2) return TransitionState(readingText);
            m_dashCount = 0;
            return;
        case inCData:
            if (c == '>' && m_olderByte == ']' && m_newerByte == ']') return TransitionState(readingText);
            if (m_olderByte != 0) m_text.Append(&m_olderByte, 1);
            m_olderByte = m_newerByte;
            m_newerByte = c;
            return;
    }
}

void SimpleXMLParserPL::TransitionState(State newState) {
    Leave(newState);
    Enter(newState);
    m_state = newState;
}

void SimpleXMLParserPL::Leave(State newState) {
    switch (m_state) {
        case readingText:
        case inCData:
            LeaveText();
            return;
        case readingTextEntity:
            m_entity.Append(";", 1);
            m_handler->Characters(DecodeEscapeString());
            return;
        case readingTagName:
        case inTag:
            if (newState == readingText) ReportTag();
            return;
        case readingEndTagName:
            if (newState == readingText) m_handler->EndElement(m_tagName);
            return;
        case readingAttributeValue:
            if (newState != readingValueEntity) ++m_attributeCount;
            return;
        case readingValueEntity: {
            m_entity.Append(";", 1);
            const StringPL& decoded = DecodeEscapeString();
            m_attributeValue->Append(decoded.AsChar(), decoded.GetLength());
            return;
        }
        default:
            return;
    }
}

void SimpleXMLParserPL::Enter(State newState) {
    switch (newState) {
        case readingTextEntity:
        case readingValueEntity:
            // Emptied rather than assigned, so the buffer is kept.
            m_entity.MakeEmpty();
            m_entity.Append("&", 1);
            return;
        case readingTagName:
            m_dashCount = 0;
            m_tagName.MakeEmpty();
            m_attributeCount = 0;
            return;
        case inTag:
            EnterTag();
            return;
        case readingAttributeName:
            m_attributeName->Append(&m_byte, 1);
            return;
        case inComment:
            m_dashCount = 0;
            return;
        default:
            return;
    }
}

void SimpleXMLParserPL::EnterTag() {
    if (m_attributeStore.size() <= m_attributeCount) m_attributeStore.emplace_back();
    XMLAttributePL& slot = m_attributeStore[m_attributeCount];
    m_attributeName = &slot.first;
    m_attributeValue = &slot.second;
    m_attributeName->MakeEmpty();
    m_attributeValue->MakeEmpty();
}

void SimpleXMLParserPL::ReportTag() {
    m_attributePointers.clear();
    for (uint32_t i = 0; i < m_attributeCount; ++i) m_attributePointers.push_back(&m_attributeStore[i]);
    if (!m_tagName.IsEmpty() && m_tagName.GetAt(0) == '?') {
        m_handler->ProcessingInstruction(m_tagName, m_attributePointers);
        return;
    }
    m_handler->StartElement(m_tagName, m_attributePointers);
}

const StringPL& SimpleXMLParserPL::DecodeEscapeString() {
    // The collected text always starts with "&" and ends with ";"; the
    // second byte tells the four names apart.
    switch (m_entity.GetLength() > 1 ? m_entity.AsChar()[1] : 0) {
        case 'l':
            if (Equals(m_entity, "&lt;")) return cDecodedLessThan;
            break;
        case 'g':
            if (Equals(m_entity, "&gt;")) return cDecodedGreaterThan;
            break;
        case 'a':
            if (Equals(m_entity, "&amp;")) return cDecodedAmpersand;
            break;
        case 'q':
            if (Equals(m_entity, "&quot;")) return cDecodedQuote;
            break;
        default:
            break;
    }
    uint32_t value = 0;
    if (m_entity.GetLength() > 3 && std::memcmp(m_entity.AsChar(), "&#x", 3) == 0 &&
        ReadCharacterReference(m_entity.AsChar() + 3, value)) {
        const char byteValue = static_cast<char>(value);
        if (byteValue == 0) m_mayHoldZeroBytes = true;
        m_decoded.MakeEmpty();
        m_decoded.Append(&byteValue, 1);
        return m_decoded;
    }
    return m_entity;
}
