/*
 * Checks XMLWriter, which sends UTF-8 XML to a receiver piece by piece. BeginElement leaves the
 * start tag open so that attributes can follow, and the next text, child or end call closes it.
 * The state left by the previous call decides where the layouts put line breaks. Write covers
 * tests that need just the final text, while the others keep the TextRecorder at hand to look at
 * the pieces, the start and end calls or the states between steps.
 */
#include "formats/xml/XMLWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/XMLTestSupport.h"

namespace {

using testsupport::TextRecorder;
using testsupport::U8;

// The layout is a plain number, which lets a test pass a value that is not one of the named
// layouts.
std::string Write(uint32_t layout, const std::function<void(XMLWriter&)>& calls) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{layout});
    calls(writer);
    return out.text;
}

// Root ClientToUI holding A, which holds C with the text t.
void ExampleDocument(XMLWriter& writer) {
    writer.BeginDocument(true);
    writer.BeginElement("ClientToUI");
    writer.BeginElement("A");
    writer.BeginElement("C");
    writer.WriteString(U8("t"));
    // Three ends match the three begins, so the document is complete without EndDocument.
    writer.EndElement();
    writer.EndElement();
    writer.EndElement();
}

TEST(XMLWriterTest, ExampleDocumentInEachLayout) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // "</C>" stays beside its text, while "</A>" and "</ClientToUI>" follow an end tag and so move
    // to lines of their own, at the depth of their start tags.
    EXPECT_EQ(Write(XMLFormatStyle::indented, ExampleDocument),
              declaration + "\n<ClientToUI>\n\t<A>\n\t\t<C>t</C>\n\t</A>\n</ClientToUI>");
    EXPECT_EQ(Write(XMLFormatStyle::lineBreaks, ExampleDocument),
              declaration + "\n<ClientToUI>\n<A>\n<C>t</C>\n</A>\n</ClientToUI>");
    EXPECT_EQ(Write(XMLFormatStyle::compact, ExampleDocument), declaration + "<ClientToUI><A><C>t</C></A></ClientToUI>");
    // Any other value is compact.
    EXPECT_EQ(Write(7, ExampleDocument), declaration + "<ClientToUI><A><C>t</C></A></ClientToUI>");
}

TEST(XMLWriterTest, DeclarationWithoutEncodingAndReceiverCalls) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
    // Constructing the writer does not touch the receiver; the start call comes with
    // BeginDocument.
    EXPECT_EQ(out.starts, 0);
    EXPECT_TRUE(out.text.empty());
    writer.BeginDocument(false);
    EXPECT_EQ(out.text, "<?xml version=\"1.0\"?>");
    EXPECT_EQ(out.starts, 1);
    writer.BeginElement("a");
    writer.BeginElement("b");
    writer.BeginElement("c");
    writer.WriteString(U8("x"));
    // Three elements are still open; their end tags are written innermost first, then the receiver
    // is ended once.
    writer.EndDocument();
    EXPECT_EQ(out.text, "<?xml version=\"1.0\"?><a><b><c>x</c></b></a>");
    EXPECT_EQ(out.ends, 1);
    EXPECT_EQ(writer.OpenElementCount(), 0u);
    EXPECT_EQ(writer.CurrentState(), XMLWriter::afterEndTag);
}

TEST(XMLWriterTest, EndDocumentLaysOutTheEndTagsItWrites) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::indented});
    writer.BeginDocument(true);
    writer.BeginElement("a");
    writer.BeginElement("b");
    writer.BeginElement("c");
    writer.EndDocument();
    // The declaration with its encoding is 38 characters long and is skipped here. The empty c
    // closes on its own line, and the end tags of b and a are indented just as separate EndElement
    // calls would have them.
    EXPECT_EQ(out.text.substr(38), "\n<a>\n\t<b>\n\t\t<c></c>\n\t</b>\n</a>");
    EXPECT_EQ(out.ends, 1);
}

TEST(XMLWriterTest, NeverTheEmptyElementForm) {
    struct Case {
        const char* name;
        uint32_t layout;
        std::function<void(XMLWriter&)> calls;
        const char* expected;
    };
    // When EndElement arrives straight after BeginElement or AddAttribute, the start tag is still
    // open, so its ">" must be written before the end tag. The rows show that this holds with and
    // without attributes, in each layout.
    const Case cases[] = {
        {"no content, indented", XMLFormatStyle::indented, [](XMLWriter& w) { w.BeginElement("e"); w.EndElement(); },
         "\n<e></e>"},
        {"no content, compact", XMLFormatStyle::compact, [](XMLWriter& w) { w.BeginElement("e"); w.EndElement(); },
         "<e></e>"},
        {"attribute only", XMLFormatStyle::lineBreaks,
         [](XMLWriter& w) { w.BeginElement("e"); w.AddAttribute("k", U8("v")); w.EndElement(); }, "\n<e k=\"v\"></e>"},
        {"empty text still closes the start tag", XMLFormatStyle::indented,
         [](XMLWriter& w) {
             w.BeginElement("e");
             // Empty text adds no bytes of its own but still moves the writer on from the start
             // tag, so the end tag follows as it would after real text.
             w.WriteString(U8(""));
             w.EndElement();
         },
         "\n<e></e>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.layout, c.calls), c.expected);
    }
}

TEST(XMLWriterTest, TextAfterAnEndTagStartsANewLineWithoutTabs) {
    auto calls = [](XMLWriter& w) {
        w.BeginElement("r");
        w.WriteString(U8("a"));
        w.BeginElement("c");
        w.EndElement();
        w.WriteString(U8("b"));
        w.BeginElement("d");
        w.EndElement();
        // CDATA after an end tag takes a new line just as plain text does.
        w.WriteCData(U8("<x>"));
        w.EndElement();
    };
    // "a" follows a start tag and stays on its line. "b" and the CDATA section follow end tags and
    // start at column zero, because tabs there would become part of the content. The root's end
    // tag follows text, so it gets no break.
    EXPECT_EQ(Write(XMLFormatStyle::indented, calls), "\n<r>a\n\t<c></c>\nb\n\t<d></d>\n<![CDATA[<x>]]></r>");
    EXPECT_EQ(Write(XMLFormatStyle::lineBreaks, calls), "\n<r>a\n<c></c>\nb\n<d></d>\n<![CDATA[<x>]]></r>");
    EXPECT_EQ(Write(XMLFormatStyle::compact, calls), "<r>a<c></c>b<d></d><![CDATA[<x>]]></r>");
}

TEST(XMLWriterTest, EscapingTables) {
    struct Case {
        const char* input;
        const char* asText;
        const char* asAttribute;
    };
    // Text and attributes differ in two rows: the double quote is escaped just in attributes and
    // the carriage return just in text. Bytes from 0x80 up are copied unchecked, even the lone E9,
    // which is not valid UTF-8.
    const Case cases[] = {
        {"a<b", "a&lt;b", "a&lt;b"},
        {"a&b", "a&amp;b", "a&amp;b"},
        {"a>b", "a&gt;b", "a&gt;b"},
        {"a\"b", "a\"b", "a&quot;b"},
        {"a'b", "a'b", "a'b"},
        {"a\rb", "a&#xd;b", "a\rb"},
        {"a\nb\tc", "a\nb\tc", "a\nb\tc"},
        {"caf\xC3\xA9 \xE9", "caf\xC3\xA9 \xE9", "caf\xC3\xA9 \xE9"},
        {"<&>", "&lt;&amp;&gt;", "&lt;&amp;&gt;"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Write(XMLFormatStyle::compact,
                        [&](XMLWriter& w) {
                            w.BeginElement("e");
                            w.WriteString(U8(c.input));
                            w.EndElement();
                        }),
                  std::string("<e>") + c.asText + "</e>");
        EXPECT_EQ(Write(XMLFormatStyle::compact,
                        [&](XMLWriter& w) {
                            w.BeginElement("e");
                            w.AddAttribute("k", U8(c.input));
                            w.EndElement();
                        }),
                  std::string("<e k=\"") + c.asAttribute + "\"></e>");
    }
}

TEST(XMLWriterTest, TextGoesOutAsViewsBetweenTheEscapedBytes) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
    writer.BeginElement("e");
    const std::string plain = "no special bytes at all";
    writer.WriteString(U8(plain));
    // "<", "e", ">" and the text as one piece.
    ASSERT_EQ(out.pieces.size(), 4u);
    EXPECT_EQ(out.pieces[3], plain);
    // Clearing the list leaves just the second text to compare. Its start tag is already closed,
    // so no ">" appears among the pieces.
    out.pieces.clear();
    writer.WriteString(U8("ab<cd"));
    // The runs around an escaped byte go out separately, with the reference as a piece between
    // them.
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"ab", "&lt;", "cd"}));
}

TEST(XMLWriterTest, NamesAreCopiedAndWrittenUnchecked) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
    {
        std::string name = "1 bad<name";
        writer.BeginElement(U8(name));
        // Overwriting with the same length reuses the string's buffer, so a writer that had kept a
        // view would put x's into the end tag.
        name.assign(name.size(), 'x');  // the writer kept its own copy
    }
    writer.AddAttribute("at tr", U8("v"));
    writer.EndElement();
    EXPECT_EQ(out.text, "<1 bad<name at tr=\"v\"></1 bad<name>");
}

TEST(XMLWriterTest, StatesFollowTheCalls) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::indented});
    EXPECT_EQ(writer.CurrentState(), XMLWriter::start);
    writer.BeginDocument(true);
    // The declaration leaves the state at start, so the first element is laid out as if nothing
    // came before it.
    EXPECT_EQ(writer.CurrentState(), XMLWriter::start);
    writer.BeginElement("a");
    EXPECT_EQ(writer.CurrentState(), XMLWriter::writingAttributes);
    writer.AddAttribute("k", U8("v"));
    EXPECT_EQ(writer.CurrentState(), XMLWriter::writingAttributes);
    writer.WriteCData(U8("x"));
    // CDATA leaves the same state as text, so an end tag after it gets no line break.
    EXPECT_EQ(writer.CurrentState(), XMLWriter::afterText);
    writer.EndElement();
    EXPECT_EQ(writer.CurrentState(), XMLWriter::afterEndTag);
    // No element is open by now, so this leaves the state as EndElement set it.
    writer.EndDocument();
    EXPECT_EQ(writer.CurrentState(), XMLWriter::afterEndTag);
}

}  // namespace
