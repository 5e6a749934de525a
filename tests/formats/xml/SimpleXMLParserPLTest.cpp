/*
 * Feeds XML text to an event parser and to a tree parser and compares the outcome with fixed
 * results or with a second way of reading the same bytes. EventRecorder derives from the parser
 * and overrides its callbacks, so each Parse call directly appends lines to the recorder's list,
 * in document order. A parser keeps its state from one Parse call to the next; the tests rely on
 * this to cut a document at arbitrary places or to send a second one after the first. The tree
 * tests read m_root after Parse and look at its content, and in places at node addresses, to see
 * which nodes were used again.
 */
#include "formats/xml/SimpleXMLParserPL.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/xml/XMLTreeParserPL.h"
#include "support/OracleText.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::Hex;

// Each event as one line: "S name a=v b=w", "E name", "C text", "P name a=v".
// Texts are shown in hex where they hold bytes that would blur the line.
class EventRecorder : public SimpleXMLParserPL {
public:
    void StartElement(const StringPL& name, const XMLAttributePointers& attributes) override {
        events.push_back("S " + Show(name) + Attributes(attributes));
    }
    void EndElement(const StringPL& name) override { events.push_back("E " + Show(name)); }
    void Characters(const StringPL& text) override { events.push_back("C " + Show(text)); }
    void ProcessingInstruction(const StringPL& name, const XMLAttributePointers& attributes) override {
        events.push_back("P " + Show(name) + Attributes(attributes));
    }

    std::vector<std::string> events;

private:
    // One byte outside 0x20 to 0x7E turns the whole text into hex, not just that byte: a name made
    // of "a" and a line feed is shown as #610a.
    static std::string Show(const StringPL& text) {
        // The length is passed along so that a zero byte stays in the text; "&#x0;" is then
        // recorded as #00 and not as an empty string.
        const std::string bytes(text.AsChar(), text.GetLength());
        for (unsigned char c : bytes) {
            if (c < 0x20 || c >= 0x7F) return "#" + Hex(bytes);
        }
        return bytes;
    }
    // Each pair brings its own leading space, so a tag without attributes ends right after its
    // name. Nothing is quoted or escaped: x=say "hi" is one attribute whose value holds a space.
    static std::string Attributes(const XMLAttributePointers& attributes) {
        std::string text;
        for (const XMLAttributePL* attribute : attributes) {
            text += " " + Show(attribute->first) + "=" + Show(attribute->second);
        }
        return text;
    }
};

// Uses a new parser for each call, so no state leaks between inputs. Nothing tells the parser that
// the input has ended, so text still being gathered at that point is missing from the result:
// "<a></a>tail" yields just "S a" and "E a".
std::vector<std::string> Events(const std::string& input) {
    EventRecorder parser;
    parser.Parse(input.data(), static_cast<uint32_t>(input.size()));
    return parser.events;
}

using Events_ = std::vector<std::string>;

TEST(SimpleXMLParserPLTest, TokenizerCases) {
    struct Case {
        const char* name;
        // Filled from plain literals, which end at their first zero byte, so the table reaches
        // that byte through the reference "&#x0;".
        std::string input;
        Events_ expected;
    };
    // The rows pin the exact behaviour, also where it differs from standard XML. A reference is an
    // event of its own, so "a&amp;b" gives three texts. A hex reference is decoded up to 0xFF,
    // into one byte; "&#x100;" passes through as written. Digits are read the way strtoul does, so
    // a blank, a sign or 0x may come first and "43zz" counts as 0x43, the letter C. "<br/>" gives
    // an end event without a start event. In "<a-b-c>x-->t" the second hyphen opens a comment, so
    // no start event appears and "t" is the first text.
    const Case cases[] = {
        {"element with text", "<a>hi</a>", {"S a", "C hi", "E a"}},
        {"references split the text", "<a>a&amp;b</a>", {"S a", "C a", "C &", "C b", "E a"}},
        {"named entities", "<a>&lt;&gt;&quot;</a>", {"S a", "C <", "C >", "C \"", "E a"}},
        {"hex reference to 0x41", "<a>&#x41;</a>", {"S a", "C A", "E a"}},
        {"hex reference to 0xE9 is one byte", "<a>&#xe9;</a>", {"S a", "C #e9", "E a"}},
        {"hex reference with upper-case digits", "<a>&#xE9;</a>", {"S a", "C #e9", "E a"}},
        {"hex reference to 0x100 stays", "<a>&#x100;</a>", {"S a", "C &#x100;", "E a"}},
        {"decimal reference stays", "<a>&#65;</a>", {"S a", "C &#65;", "E a"}},
        {"upper-case X stays", "<a>&#X41;</a>", {"S a", "C &#X41;", "E a"}},
        {"other named entity stays", "<a>&apos;&nbsp;</a>", {"S a", "C &apos;", "C &nbsp;", "E a"}},
        {"near misses of the named entities stay", "<a>&l;&lt ;&gtt;&amq;&quote;&;</a>",
         {"S a", "C &l;", "C &lt ;", "C &gtt;", "C &amq;", "C &quote;", "C &;", "E a"}},
        {"strtoul prefix and white space", "<a>&#x 0x41;&#x+42;&#x43zz;</a>", {"S a", "C A", "C B", "C C", "E a"}},
        {"negative reference stays", "<a>&#x-1;</a>", {"S a", "C &#x-1;", "E a"}},
        {"reference without digits stays", "<a>&#x;</a>", {"S a", "C &#x;", "E a"}},
        {"hex reference to 0 is a zero byte", "<a>&#x0;</a>", {"S a", "C #00", "E a"}},
        {"unterminated entity swallows markup", "<a>x&y</a><b>z;w</b>", {"S a", "C x", "C &y</a><b>z;", "C w", "E b"}},
        {"slash-close is an end tag", "<r><br/>t</r>", {"S r", "E br", "C t", "E r"}},
        {"slash-close after an attribute joins the name",
         "<r><e k=\"v\"/>x=\"1\">t</r>",
         {"S r", "S e k=v />x=1", "C t", "E r"}},
        {"single and double quotes", "<a x='1' y=\"2\"></a>", {"S a x=1 y=2", "E a"}},
        {"attributes without a space between", "<a x='1'y=\"2\"></a>", {"S a x=1 y=2", "E a"}},
        {"quote of the other kind inside a value", "<a x='say \"hi\"'></a>", {"S a x=say \"hi\"", "E a"}},
        {"references in values", "<a x=\"&lt;&amp;&quot;&#x41;&bogus;\"></a>", {"S a x=<&\"A&bogus;", "E a"}},
        {"tab after the name joins it", "<a\tx=\"1\"></a>", {"S #6109783d223122", "E a"}},
        {"line feed after the name joins it", "<a\n></a>", {"S #610a", "E a"}},
        {"space before = ends the attribute name", "<a x =\"1\"></a>", {"S a x =1", "E a"}},
        {"spaces after the name are skipped", "<a   x=\"1\"  ></a>", {"S a x=1", "E a"}},
        {"one hyphen in a start-tag name is dropped", "<my-tag></my-tag>", {"S mytag", "E my-tag"}},
        {"second hyphen starts a comment", "<a-b-c>x-->t</a>", {"C t", "E a"}},
        {"hyphen in an attribute name stays", "<a data-x=\"1\"></a>", {"S a data-x=1", "E a"}},
        {"comment gives no event and splits text", "<a>x<!-- c -->y</a>", {"S a", "C x", "C y", "E a"}},
        {"comment with dashes and >", "<a><!-- a->b - c --->t</a>", {"S a", "C t", "E a"}},
        {"CDATA delivered unchanged", "<a><![CDATA[<b>&amp;]]></a>", {"S a", "C <b>&amp;", "E a"}},
        {"CDATA with ] and >", "<a><![CDATA[x]>y]]]></a>", {"S a", "C x]>y]", "E a"}},
        {"empty CDATA delivers nothing", "<a><![CDATA[]]></a>", {"S a", "E a"}},
        {"text around CDATA", "<a>x<![CDATA[y]]>z</a>", {"S a", "C x", "C y", "C z", "E a"}},
        {"declaration is a processing instruction", "<?xml version=\"1.0\"?><a></a>",
         {"P ?xml version=1.0", "S a", "E a"}},
        {"declaration with encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         {"P ?xml version=1.0 encoding=UTF-8"}},
        {"text after the last tag is never reported", "<a></a>tail", {"S a", "E a"}},
        {"text after the root is reported before the next tag", "<a></a>x<b>", {"S a", "E a", "C x", "S b"}},
        {"empty tag", "<>", {"S "}},
        {"space right after < is skipped", "< a></a>", {"S a", "E a"}},
        {"question mark in a tag is skipped", "<a ? x=\"1\"?></a>", {"S a x=1", "E a"}},
        {"end-tag name keeps its hyphen and spaces", "</a-b c>", {"E a-b c"}},
        {"no markup", "just text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed row doesn't stop the loop, so one run reports every row that differs, each
        // under its name from the trace.
        EXPECT_EQ(Events(c.input), c.expected);
    }
}

TEST(SimpleXMLParserPLTest, SameEventsWhateverThePieces) {
    // Holds one of each construct whose reading can be interrupted: declaration, quoted values,
    // references, comment, CDATA, a hyphen in a name and a slash-close. The four brackets before
    // ">" matter: the first two belong to the CDATA text and the last two close it, which a parser
    // can know only after seeing the ">".
    const std::string document =
        "<?xml version=\"1.0\"?>\n<r a=\"1\" b='&lt;x&#xe9;'>\n\t<c>t&amp;u&#x41;</c>"
        "<!-- c - d --><![CDATA[<raw>]]]]><my-e k=\"v\"></my-e><br/>&#x;&nope;<e\tf>\n</r>tail";
    const std::vector<std::string> whole = Events(document);
    // Guards the comparisons below, which would also succeed if every way of reading gave an empty
    // list.
    ASSERT_GT(whole.size(), 10u);

    EventRecorder byteByByte;
    // The one-byte buffer is a loop variable that is gone after each turn, so the parser must have
    // taken over what it needs before Parse returns.
    for (char c : document) byteByByte.Parse(&c, 1);
    EXPECT_EQ(byteByByte.events, whole);

    std::mt19937 random(18);
    // The generator has a fixed seed, so the same 200 ways of cutting come up on every run and a
    // reported round number can be reproduced.
    for (int round = 0; round < 200; ++round) {
        EventRecorder pieces;
        size_t at = 0;
        while (at < document.size()) {
            // Gives 0 to 8 bytes, cut to what is left. A length of 0 is wanted: such a Parse call
            // must change nothing, and the loop simply draws again.
            const size_t length = std::min<size_t>(random() % 9, document.size() - at);
            pieces.Parse(document.data() + at, static_cast<uint32_t>(length));
            at += length;
        }
        ASSERT_EQ(pieces.events, whole) << "round " << round;
    }
}

// Random documents of markup pieces and long runs of text, names, values
// and references: read whole or in random pieces, the runs are scanned many
// bytes at a time; read plainly, every byte goes through the state table
// alone. All must give the same events.
TEST(SimpleXMLParserPLTest, LongRunsGiveTheEventsOfSingleBytes) {
    std::mt19937 random(56);
    // The zero byte is built with a count because the literal "\0" would convert to an empty
    // string. The last two entries put bytes above 0x7F next to markup, one pair valid as UTF-8
    // and the other not.
    const std::vector<std::string> pieces = {
        "<", ">", "</", "/>", "&", ";", "=", "\"", "'", " ", "-", "--", "<!--", "-->", "<![CDATA[", "]]>", "?",
        "<a", "<b c=\"", "&lt;", "&amp;", "&#x41;", "&#x1ff;", "\n\t", std::string(1, '\0'), "\xC3\xA9", "\x80\xFF"};
    // A run repeats a single byte of this list, so 0xC3 and 0xA9 also turn up alone, without their
    // partner.
    const std::string runCharacters = "abcxyz019 \t\n.:/\xC3\xA9";
    for (int round = 0; round < 300; ++round) {
        std::string document;
        const uint32_t count = 1 + random() % 60;
        for (uint32_t i = 0; i < count; ++i) {
            // About a third of the parts are runs of 0 to 49 equal bytes, long enough to span
            // several 16-byte steps; the others are markup pieces that begin or end such a run at
            // an irregular place.
            if (random() % 3 == 0) {
                document.append(random() % 50, runCharacters[random() % runCharacters.size()]);
            } else {
                document += pieces[random() % pieces.size()];
            }
        }
        // Printed as hex because the document may hold zero bytes and control characters; the line
        // is enough to rebuild the failing input.
        SCOPED_TRACE(testing::Message() << "round " << round << " document #" << Hex(document));
        EventRecorder plain;
        plain.ParsePlain(document.data(), static_cast<uint32_t>(document.size()));
        EventRecorder whole;
        whole.Parse(document.data(), static_cast<uint32_t>(document.size()));
        ASSERT_EQ(whole.events, plain.events);
        // Equal events are not proof enough: text or a tag left open at the end of the input has
        // produced no event yet, and a difference there shows up only in the state.
        ASSERT_EQ(whole.CurrentState(), plain.CurrentState());
        EventRecorder byteByByte;
        // With one byte in each call there is no run to scan ahead in, so this covers the change
        // from call to call at every position.
        for (char c : document) byteByByte.Parse(&c, 1);
        ASSERT_EQ(byteByByte.events, plain.events);
        // Random pieces from a copy at a random offset, so the 16-byte
        // scans meet every alignment and every split of a run.
        const size_t offset = random() % 16;
        std::string shifted(offset, 'x');
        shifted += document;
        // From here to the end of the round this name means the recorder and hides the list of
        // markup pieces declared above.
        EventRecorder pieces;
        for (size_t at = 0; at < document.size();) {
            const size_t length = std::min<size_t>(random() % 40, document.size() - at);
            // Skips the padding: with offset 5 and at 0, reading starts at the sixth byte of the
            // shifted copy. The padding itself must not reach the parser, or its "x" bytes would
            // count as text.
            pieces.Parse(shifted.data() + offset + at, static_cast<uint32_t>(length));
            at += length;
        }
        ASSERT_EQ(pieces.events, plain.events);
        ASSERT_EQ(pieces.CurrentState(), plain.CurrentState());
    }
}

// One parser reads two documents in a row without any reset between them.
TEST(SimpleXMLParserPLTest, ReadsTheNextDocumentAfterOne) {
    EventRecorder parser;
    const std::string first = "<a x=\"1\" y=\"2\">t</a>";
    const std::string second = "<b z=\"3\">u</b>";
    parser.Parse(first.data(), static_cast<uint32_t>(first.size()));
    // After "</a>" the parser is back to reading text, the state in which the "<" of the next
    // document opens a tag.
    EXPECT_EQ(parser.CurrentState(), SimpleXMLParserPL::readingText);
    parser.Parse(second.data(), static_cast<uint32_t>(second.size()));
    // The second tag has one attribute although the store kept two slots.
    EXPECT_EQ(parser.events, (Events_{"S a x=1 y=2", "C t", "E a", "S b z=3", "C u", "E b"}));
    // A null pointer is accepted together with length 0 and adds no event, so the count stays at
    // the six from before.
    parser.Parse(nullptr, 0);
    EXPECT_EQ(parser.events.size(), 6u);
}

TEST(SimpleXMLParserPLTest, ExternalHandlerGetsTheEvents) {
    EventRecorder handler;
    // The recorder is itself a SimpleXMLParserPL, so passing it bare could select a copy
    // constructor; the cast selects the one that takes a handler. The recorder is declared first
    // and so outlives the parser that calls it.
    SimpleXMLParserPL parser(static_cast<XMLHandler&>(handler));
    parser.Parse(StringPL("<a>x</a>"));
    EXPECT_EQ(handler.events, (Events_{"S a", "C x", "E a"}));
}

// ---- the tree -------------------------------------------------------------

std::unique_ptr<XMLElementPL> ParseTree(const std::string& text) {
    XMLTreeParserPL parser;
    parser.Parse(text.data(), static_cast<uint32_t>(text.size()));
    // The move is required: m_root is a member, which return doesn't move by itself, and a
    // unique_ptr can't be copied. The tree then outlives the local parser. The result is null if
    // the text contained no element.
    return std::move(parser.m_root);
}

TEST(XMLTreeParserPLTest, BuildsTheTree) {
    const auto root = ParseTree(
        "<?xml version=\"1.0\"?>\n<r id=\"7\" id=\"8\" Name=\"n\">a<c>x&amp;y</c>b<d></d></r>tail");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->m_name, "r");
    // Document order, duplicates kept.
    ASSERT_EQ(root->m_attributes.size(), 3u);
    EXPECT_EQ(root->m_attributes[1].second, "8");
    // The pieces before and after a child are joined into one string, so their position relative
    // to the children is lost. "tail" lies outside the root and isn't added.
    EXPECT_EQ(root->m_text, "ab");
    const auto& children = root->GetElementList();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.front().m_name, "c");
    EXPECT_EQ(children.front().m_text, "x&y");
    EXPECT_EQ(children.back().m_name, "d");
    EXPECT_TRUE(children.back().m_text.IsEmpty());
}

TEST(XMLTreeParserPLTest, AttributeLookupIgnoresCaseAndNeverThrows) {
    const auto root = ParseTree("<r id=\"first\" ID=\"second\" empty=\"\"></r>");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->HasAttribute("ID"));
    EXPECT_TRUE(root->HasAttribute("Id"));
    // The first match in document order wins, even though the second attribute is spelled exactly
    // as asked.
    EXPECT_EQ(root->GetAttribute("ID"), "first");
    EXPECT_TRUE(root->HasAttribute("empty"));
    EXPECT_FALSE(root->HasAttribute("missing"));
    // A missing attribute and an empty one both read as ""; HasAttribute is what tells them apart.
    EXPECT_EQ(root->GetAttribute("missing"), "");
}

TEST(XMLTreeParserPLTest, OddDocuments) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;  // Describe() of the root, or "" for none
    };
    // End tags close the innermost open element whatever their name: in "<r><c>1</x>2</r>" the
    // "</x>" closes c, so "2" goes to r. The same rule explains "<r><c/>after</r>", where the
    // slash-close gives only an end event, closes r and leaves "after" without an open element. In
    // "<r><c>1" the "1" is missing because no further markup came to deliver it.
    const Case cases[] = {
        {"no markup", "text only", ""},
        {"declaration only", "<?xml version=\"1.0\"?>", ""},
        {"second top-level element replaces the first", "<a>1</a><b>2</b>", "<b> text='2'\n"},
        {"wrong end tag closes the innermost", "<r><c>1</x>2</r>", "<r> text='2'\n  <c> text='1'\n"},
        {"surplus end tag ignored", "<r></r></r></r>x", "<r> text=''\n"},
        {"unclosed elements stay", "<r><c>1", "<r> text=''\n  <c> text=''\n"},
        {"zero byte cuts the text", "<r>a&#x0;b</r>", "<r> text='ab'\n"},
        {"slash-close closes the open element", "<r><c/>after</r>", "<r> text=''\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = ParseTree(c.input);
        EXPECT_EQ(root ? testsupport::Describe(testsupport::Plain(*root)) : "", c.expected);
    }
}

TEST(XMLTreeParserPLTest, RecyclesThePreviousTree) {
    XMLTreeParserPL parser;
    parser.Parse(StringPL("<r a=\"1\"><x k=\"v\">one<y></y><y></y></x><z>two</z></r>"));
    ASSERT_TRUE(parser.m_root);
    // Plain addresses are kept to recognise the nodes later. They're compared after the next Parse
    // but not dereferenced, so the test is well behaved even if the nodes were replaced.
    const XMLElementPL* root = parser.m_root.get();
    const XMLElementPL* firstChild = &parser.m_root->GetElementList().front();
    ASSERT_EQ(parser.m_root->GetElementList().size(), 2u);

    parser.Parse(StringPL("<s><w>three</w></s>"));
    // The same nodes, rewritten in place.
    EXPECT_EQ(parser.m_root.get(), root);
    const auto& children = parser.m_root->GetElementList();
    // The earlier tree had two children here; the one that the new document didn't fill must not
    // show in the list.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(&children.front(), firstChild);
    EXPECT_EQ(testsupport::Describe(testsupport::Plain(*parser.m_root)), "<s> text=''\n  <w> text='three'\n");

    // A bigger document grows the tree again.
    parser.Parse(StringPL("<s><a></a><b></b><c></c></s>"));
    EXPECT_EQ(parser.m_root->GetElementList().size(), 3u);
}

// The first tree has more children than the second needs, so this fails if a node left from the
// first document is still listed.
TEST(XMLTreeParserPLTest, TwoChildThenOneChildLeavesOneChild) {
    XMLTreeParserPL parser;
    parser.Parse(StringPL("<r><a></a><b></b></r>"));
    ASSERT_EQ(parser.m_root->GetElementList().size(), 2u);
    parser.Parse(StringPL("<r><a></a></r>"));
    EXPECT_EQ(parser.m_root->GetElementList().size(), 1u);
    // Asked again, the list stays as it is.
    EXPECT_EQ(parser.m_root->GetElementList().size(), 1u);
}

TEST(XMLTreeParserPLTest, CopiesAreDeepAndIndependent) {
    XMLTreeParserPL parser;
    parser.Parse(StringPL("<r><a>1<b>2</b></a><c></c></r>"));
    // Taken before the next Parse rewrites the parser's nodes; a copy that shared any of them
    // would show q and x below.
    XMLElementPL copy(*parser.m_root);
    parser.Parse(StringPL("<q><x></x></q>"));
    EXPECT_EQ(testsupport::Describe(testsupport::Plain(copy)),
              "<r> text=''\n  <a> text='1'\n    <b> text='2'\n  <c> text=''\n");

    // A copy taken half-way through a recycled document holds what that
    // document has so far, and leaves the source's spare nodes alone.
    parser.Parse(StringPL("<q><m>"));
    // Both q and m are still open at this moment, since their end tags arrive only with the next
    // Parse call.
    XMLElementPL partial(*parser.m_root);
    EXPECT_EQ(testsupport::Describe(testsupport::Plain(partial)), "<q> text=''\n  <m> text=''\n");
    parser.Parse(StringPL("</m><n></n></q>"));
    EXPECT_EQ(parser.m_root->GetElementList().size(), 2u);

    XMLElementPL assigned;
    assigned = copy;
    EXPECT_EQ(testsupport::Plain(assigned), testsupport::Plain(copy));
    // Assigning over a filled element must also drop its old children, a and c, and not just
    // change the name.
    assigned = XMLElementPL(StringPL("solo"), std::vector<XMLAttributePL>{});
    EXPECT_TRUE(assigned.GetElementList().empty());
}

// A frame of the largest size the UI link carries, all nested start tags:
// building, copying and destroying the tree must not use the call stack per
// level.
TEST(XMLTreeParserPLTest, DeepNestingNeedsNoStack) {
    constexpr size_t cFrameSize = 0x200000;
    std::string frame;
    frame.reserve(cFrameSize);
    while (frame.size() + 3 <= cFrameSize) frame += "<a>";
    // Each "<a>" takes 3 bytes, so 0x200000 bytes hold 699050 nested elements with 2 bytes left
    // over. Recursion with one call per level would exhaust an ordinary stack.
    const size_t depth = frame.size() / 3;

    // Held by pointer so that destruction happens at the reset calls below, inside the test body.
    auto parser = std::make_unique<XMLTreeParserPL>();
    parser->Parse(frame.data(), static_cast<uint32_t>(frame.size()));
    ASSERT_TRUE(parser->m_root);
    size_t levels = 1;
    // Walks down iteratively, since a recursive helper would itself need a stack frame for each
    // level. The count starts at 1 for the root.
    for (const XMLElementPL* e = parser->m_root.get(); !e->GetElementList().empty(); e = &e->GetElementList().front()) {
        ++levels;
    }
    EXPECT_EQ(levels, depth);

    auto copy = std::make_unique<XMLElementPL>(*parser->m_root);
    // Recycled by a second deep document, then destroyed.
    parser->Parse(frame.data(), static_cast<uint32_t>(frame.size()));
    parser.reset();
    copy.reset();
}

}  // namespace
