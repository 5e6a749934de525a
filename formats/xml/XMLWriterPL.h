// XMLWriterPL: the portable layer's XML writer, writing StringPL and byte
// texts into a LineReceiver, so line breaks are line-sink events and the
// sink behind it picks their bytes. Unlike XMLWriter it writes a start tag
// with its attributes in one call, can validate names, writes bytes 0x80 to
// 0xFF of character data as hexadecimal references (8-bit text comes out as
// pure ASCII) and writes comments, which never contain "--". It never writes
// the empty-element form. The output is not owned; a writer writes one
// document on one thread. emptyAttributeList is a constant made before
// main runs, safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/xml/XMLFormatStyle.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ListPL.h"
#include "foundation/containers/NullOr.h"
#include "foundation/containers/Pair.h"
#include "foundation/errors/ExceptionPL.h"
#include "foundation/streams/LineReceiver.h"
#include "foundation/strings/StringPL.h"

// "Unable to write XML element with invalid element name '<name>'"
class InvalidXMLElementName : public ExceptionPL {
public:
    explicit InvalidXMLElementName(const char* message) : ExceptionPL(message) {}
    ZIV_EXCEPTION_NAME(InvalidXMLElementName)
};

// "Unable to write XML element '<element>' with invalid attribute name '<name>'"
class InvalidXMLAttributeName : public ExceptionPL {
public:
    explicit InvalidXMLAttributeName(const char* message) : ExceptionPL(message) {}
    ZIV_EXCEPTION_NAME(InvalidXMLAttributeName)
};

using XMLAttributeListPL = ListPL<Pair<StringPL, StringPL>>;

class XMLWriterPL {
public:
    enum State : uint32_t { start = 0, inElement = 1, afterText = 2, afterEndTag = 3 };

    static const XMLAttributeListPL emptyAttributeList;

    // Names are validated until the caller clears m_validateNames.
    XMLWriterPL(LineReceiver& output, const XMLFormatStyle& layout);
    XMLWriterPL(const XMLWriterPL&) = delete;
    XMLWriterPL& operator=(const XMLWriterPL&) = delete;

    // Starts the output, writes <?xml version="1.0"?> (with encoding="..."
    // when one is given) and the root's start tag. Throws as BeginElement.
    void BeginDocument(const StringPL& rootName, const XMLAttributeListPL& rootAttributes,
                       const NullOr<StringPL>& encoding);
    // A complete start tag: "<name", ' name="value"' per attribute with the
    // value escaped (<, &, >, double quote), ">". With validation on, a name
    // that does not begin with a letter, "_" or ":" or holds a byte other
    // than letters, digits, ".", "-", "_", ":" and 0xB7 throws
    // InvalidXMLElementName or InvalidXMLAttributeName before anything is
    // written, so the document stays well formed. The list's cursor is used.
    void BeginElement(ConstData name, const XMLAttributeListPL& attributes);
    void BeginElement(const StringPL& name, const XMLAttributeListPL& attributes);
    void BeginElement(const char* name, const XMLAttributeListPL& attributes);
    // Ends the innermost open element (one must be open).
    void EndElement();
    // Character data: <, &, > and bytes 0x80 to 0xFF become references.
    void WriteString(ConstData text);
    void WriteString(const StringPL& text);
    // Character data already in UTF-8: <, &, > become references.
    void WriteUTF8String(const char* text);
    // "<![CDATA[" text "]]>"; the text must not hold "]]>".
    void WriteCDataString(const char* text);
    // "<!-- " text " -->", with a line break around a text of several lines.
    // Every run of dashes in the text is written as one dash.
    void WriteComment(StringPL text);
    // Ends every open element, innermost first, then ends the output.
    void EndDocument();

    State CurrentState() const { return m_state; }

    bool m_validateNames = true;

private:
    void Write(ConstData bytes);
    void LineBreak();
    void Tabs(size_t count);
    void LineBreakAfterEndTag();
    void ValidateNames(ConstData name, const XMLAttributeListPL& attributes) const;
    // Runs of bytes without a reference go out as spans of the caller's text.
    void WriteEscaped(ConstData text, bool escapeHighBytes, bool escapeQuote);

    LineReceiver& m_output;
    XMLFormatStyle m_layout;
    std::vector<StringPL> m_openElements;
    State m_state = start;
};
