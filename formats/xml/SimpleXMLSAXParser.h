// SimpleXML::SAXParser: the UTF-8 XML reader's tokenizer, the portable
// SimpleXMLParserPL acting as its own handler and passing each event on to
// an XMLReceiver as UTF-8 texts. Names, values and texts are taken up to
// their first zero byte (a "&#x0;" reference cuts them); bytes are copied
// without validation. Processing instructions, the declaration included,
// are dropped. The syntax and its quirks are those of SimpleXMLParserPL.
// The receiver is not owned; parser and receiver belong to one thread.
#pragma once

#include "formats/xml/SimpleXMLParserPL.h"
#include "formats/xml/XMLNameTable.h"
#include "formats/xml/XMLReceiver.h"
#include "foundation/bytes/ConstData.h"

namespace SimpleXML {

class SAXParser : public SimpleXMLParserPL {
public:
    explicit SAXParser(XMLReceiver& receiver) : m_receiver(receiver) {}

    // Feeds the bytes to the tokenizer; pieces of one document may come in
    // any number of calls. What the receiver throws passes out.
    void Parse(ConstData text) { SimpleXMLParserPL::Parse(text.Chars(), text.Length()); }

    void StartElement(const StringPL& name, const XMLAttributePointers& attributes) override;
    void EndElement(const StringPL& name) override;
    void Characters(const StringPL& text) override;

private:
    XMLReceiver& m_receiver;
    XMLNameTable m_attributeNames;
};

}  // namespace SimpleXML
