/*
 * Checks XMLWriterPL, which turns nested begin, write and end calls into XML text for a line sink.
 * Write runs a set of calls on a new writer and returns what the sink recorded. The tests cover
 * the three layouts, the different escaping of each way to write text, the refusal of invalid
 * names before anything is written, and the rewriting of dashes in comments. The writer reports
 * line breaks to the sink without choosing their bytes, so the sink decides how a line ends.
 */
#include "formats/xml/XMLWriterPL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/StringReceiver.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::LineRecorder;

using Attributes = XMLAttributeListPL;

// Each call gets its own recorder and writer, so no open element or state carries over between
// expectations.
std::string Write(uint32_t layout, const std::function<void(XMLWriterPL&)>& calls) {
    LineRecorder out;
    XMLWriterPL writer(out, XMLFormatStyle{layout});
    calls(writer);
    return out.text;
}

TEST(XMLWriterPLTest, DocumentInEachLayout) {
    auto document = [](XMLWriterPL& w) {
        Attributes rootAttributes;
        rootAttributes.Append({"version", "1"});
        // A null encoding leaves the encoding attribute out of the declaration.
        w.BeginDocument("Request", rootAttributes, NullOr<StringPL>());
        w.BeginElement("Item", XMLWriterPL::emptyAttributeList);
        w.WriteString(StringPL("x"));
        w.BeginElement("Sub", XMLWriterPL::emptyAttributeList);
        w.EndElement();
        w.EndElement();
        w.BeginElement("Item", XMLWriterPL::emptyAttributeList);
        // The second Item and the root are still open here; EndDocument writes both end tags.
        w.EndDocument();
    };
    // An end tag gets its own line when it follows another end tag, as "</Item>" does after
    // "</Sub>". With nothing or just text inside, it stays on the line of its start tag. Text
    // directly after a start tag stays on that line too, as "x" does.
    EXPECT_EQ(Write(XMLFormatStyle::indented, document),
              "<?xml version=\"1.0\"?>\n<Request version=\"1\">\n\t<Item>x\n\t\t<Sub></Sub>\n\t</Item>\n\t<Item></Item>\n"
              "</Request>");
    // The breaks fall in the same places as in the indented layout, without the tabs.
    EXPECT_EQ(Write(XMLFormatStyle::lineBreaks, document),
              "<?xml version=\"1.0\"?>\n<Request version=\"1\">\n<Item>x\n<Sub></Sub>\n</Item>\n<Item></Item>\n"
              "</Request>");
    EXPECT_EQ(Write(XMLFormatStyle::compact, document),
              "<?xml version=\"1.0\"?><Request version=\"1\"><Item>x<Sub></Sub></Item><Item></Item></Request>");
}

TEST(XMLWriterPLTest, DeclarationAndSinkCalls) {
    LineRecorder out;
    XMLWriterPL writer(out, XMLFormatStyle{XMLFormatStyle::indented});
    writer.BeginDocument("r", XMLWriterPL::emptyAttributeList, NullOr<StringPL>(StringPL("ISO-8859-1")));
    writer.BeginElement("c", XMLWriterPL::emptyAttributeList);
    EXPECT_EQ(writer.CurrentState(), XMLWriterPL::inElement);
    // Closes c and r and then ends the sink once, which the counters below confirm.
    writer.EndDocument();
    EXPECT_EQ(out.text, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n\t<c></c>\n</r>");
    EXPECT_EQ(out.starts, 1);
    // The sink is started at position 0, and once for the whole document.
    EXPECT_EQ(out.startPosition, 0u);
    EXPECT_EQ(out.ends, 1);
    EXPECT_EQ(out.nonEmptyBreaks, 0);  // the sink picks the break bytes
    EXPECT_EQ(writer.CurrentState(), XMLWriterPL::afterEndTag);
}

TEST(XMLWriterPLTest, ThroughALineFlattenerIntoBytes) {
    // The objects are declared from the end of the chain to its start, so each is destroyed before
    // the one it writes to.
    std::string bytes;
    StringReceiver sink(bytes);
    LineFlattener flattener(LineFlattener::crlf, sink);
    XMLWriterPL writer(flattener, XMLFormatStyle{XMLFormatStyle::lineBreaks});
    writer.BeginDocument("r", XMLWriterPL::emptyAttributeList, NullOr<StringPL>());
    writer.WriteString(StringPL("t"));
    writer.EndDocument();
    // The break after the declaration comes out as the flattener's "\r\n". The end tag follows
    // text, so it gets no break.
    EXPECT_EQ(bytes, "<?xml version=\"1.0\"?>\r\n<r>t</r>");
}

TEST(XMLWriterPLTest, EscapingTables) {
    struct Case {
        std::string input;
        std::string asString;
        std::string asUTF8;
        std::string asAttribute;
    };
    // WriteString given a StringPL writes each byte from 0x80 up as a numeric reference, so E9
    // becomes "&#xe9;". WriteUTF8String and attribute values pass those bytes through. The double
    // quote is escaped in attributes alone, where it would end the value, and line feeds, tabs and
    // carriage returns stay raw in all three.
    const Case cases[] = {
        {"<&>", "&lt;&amp;&gt;", "&lt;&amp;&gt;", "&lt;&amp;&gt;"},
        {"a\"b'c", "a\"b'c", "a\"b'c", "a&quot;b'c"},
        {"caf\xE9", "caf&#xe9;", "caf\xE9", "caf\xE9"},
        {"\x80\xFF\xB7", "&#x80;&#xff;&#xb7;", "\x80\xFF\xB7", "\x80\xFF\xB7"},
        {"\r\n\t", "\r\n\t", "\r\n\t", "\r\n\t"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Write(XMLFormatStyle::compact,
                        [&](XMLWriterPL& w) {
                            w.BeginElement("e", XMLWriterPL::emptyAttributeList);
                            w.WriteString(StringPL(c.input.c_str()));
                            w.EndElement();
                        }),
                  "<e>" + c.asString + "</e>");
        EXPECT_EQ(Write(XMLFormatStyle::compact,
                        [&](XMLWriterPL& w) {
                            w.BeginElement("e", XMLWriterPL::emptyAttributeList);
                            w.WriteUTF8String(c.input.c_str());
                            w.EndElement();
                        }),
                  "<e>" + c.asUTF8 + "</e>");
        EXPECT_EQ(Write(XMLFormatStyle::compact,
                        [&](XMLWriterPL& w) {
                            Attributes attributes;
                            attributes.Append({"k", c.input.c_str()});
                            w.BeginElement("e", attributes);
                            w.EndElement();
                        }),
                  "<e k=\"" + c.asAttribute + "\"></e>");
    }
    // Byte spans may hold zero bytes.
    EXPECT_EQ(Write(XMLFormatStyle::compact, [](XMLWriterPL& w) { w.WriteString(ConstData("a\0b", 3)); }),
              std::string("a\0b", 3));
}

TEST(XMLWriterPLTest, TextAndCDataLayout) {
    auto calls = [](XMLWriterPL& w) {
        w.BeginElement("r", XMLWriterPL::emptyAttributeList);
        // CDATA content goes out unescaped, so "<x>" stays readable.
        w.WriteCDataString("<x>");
        w.BeginElement("c", XMLWriterPL::emptyAttributeList);
        w.EndElement();
        w.WriteString(StringPL("after"));
        w.EndElement();
    };
    // The first element gets a break even with no declaration before it. Text after an end tag
    // starts a new line without tabs, and "</r>" then follows that text directly.
    EXPECT_EQ(Write(XMLFormatStyle::indented, calls), "\n<r><![CDATA[<x>]]>\n\t<c></c>\nafter</r>");
    EXPECT_EQ(Write(XMLFormatStyle::compact, calls), "<r><![CDATA[<x>]]><c></c>after</r>");
}

TEST(XMLWriterPLTest, NameValidation) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Letters, "_" and ":" may start a name; digits, ".", "-" and the byte B7 are accepted from
    // the second position on. The literal "a\xB7" is split before "b" because a hex escape would
    // otherwise take the b as another digit.
    const Case cases[] = {
        {"a", true},           {"_a", true},  {":a", true},       {"a.b-c_d:e9", true}, {"a\xB7" "b", true},
        {"Zz", true},          {"", false},   {"1a", false},      {"a b", false},       {"-a", false},
        {".a", false},         {"a/b", false}, {"\xB7" "a", false}, {"a\xE9", false},   {"a>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRecorder out;
        XMLWriterPL writer(out, XMLFormatStyle{XMLFormatStyle::compact});
        writer.BeginElement("root", XMLWriterPL::emptyAttributeList);
        // Taken after root is begun, so the later comparison shows whether a refused call wrote
        // even one byte.
        const std::string before = out.text;
        if (c.valid) {
            EXPECT_NO_THROW(writer.BeginElement(c.name, XMLWriterPL::emptyAttributeList));
            // The remaining checks concern refused names.
            continue;
        }
        try {
            writer.BeginElement(c.name, XMLWriterPL::emptyAttributeList);
            // Reached when the call returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const InvalidXMLElementName& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Unable to write XML element with invalid element name '") + c.name + "'");
        }
        // The element name "elem" is valid, so the attributes decide. The bad name stands between
        // a good one and another bad one, which shows that the list is searched in order and that
        // a valid first attribute does not end the search.
        Attributes attributes;
        attributes.Append({"good", "1"});
        attributes.Append({c.name, "2"});
        attributes.Append({"9bad", "3"});  // only the first invalid name is reported
        try {
            writer.BeginElement("elem", attributes);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidXMLAttributeName& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Unable to write XML element 'elem' with invalid attribute name '") + c.name + "'");
            EXPECT_STREQ(error.ClassName(), "InvalidXMLAttributeName");
        }
        // Nothing was written or opened: the document goes on well formed.
        EXPECT_EQ(out.text, before);
        // Closing the document yields the root's end tag and no other, so the refused elements
        // were not left on the stack of open ones.
        writer.EndDocument();
        EXPECT_EQ(out.text, "<root></root>");
    }
}

TEST(XMLWriterPLTest, WithoutValidationAnyNameIsWritten) {
    EXPECT_EQ(Write(XMLFormatStyle::compact,
                    [](XMLWriterPL& w) {
                        // Has to be set before BeginElement, which is where names are checked. The
                        // names then go out unchanged in both start and end tags.
                        w.m_validateNames = false;
                        Attributes attributes;
                        attributes.Append({"1 x", "v"});
                        w.BeginElement("9 bad", attributes);
                        w.EndElement();
                    }),
              "<9 bad 1 x=\"v\"></9 bad>");
}

TEST(XMLWriterPLTest, Comments) {
    struct Case {
        const char* name;
        uint32_t layout;
        const char* text;
        const char* expected;
    };
    // XML forbids two dashes in a row inside a comment, so a run of them shrinks to one while
    // single dashes stay. Text with a line feed after its first character is set on lines of its
    // own; a line feed at the very start does not cause that.
    const Case cases[] = {
        {"plain", XMLFormatStyle::compact, "note", "<!-- note -->"},
        {"line break before it", XMLFormatStyle::indented, "note", "\n<!-- note -->"},
        {"two dashes become one", XMLFormatStyle::compact, "a--b", "<!-- a-b -->"},
        {"three dashes become one", XMLFormatStyle::compact, "a---b", "<!-- a-b -->"},
        {"long runs become one", XMLFormatStyle::compact, "------", "<!-- - -->"},
        {"single dashes stay", XMLFormatStyle::compact, "-a-b-", "<!-- -a-b- -->"},
        {"multi-line", XMLFormatStyle::compact, "one\ntwo", "<!-- \none\ntwo\n -->"},
        {"a leading line feed does not count", XMLFormatStyle::compact, "\nx", "<!-- \nx -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRecorder out;
        XMLWriterPL writer(out, XMLFormatStyle{c.layout});
        writer.WriteComment(StringPL(c.text));
        EXPECT_EQ(out.text, c.expected);
        // A comment counts as text for the layout of whatever follows it.
        EXPECT_EQ(writer.CurrentState(), XMLWriterPL::afterText);
        // Checks the table itself: after the opening marker, the first "--" must be the one in the
        // closing "-->". For "<!-- note -->", 13 characters long, it is found at 6, which is 13
        // minus 7. In the indented row the leading break shifts the cut by one, leaving a single
        // dash that does not match.
        EXPECT_EQ(std::string(c.expected).substr(4).find("--"), std::string(c.expected).size() - 7);
    }
}

}  // namespace
