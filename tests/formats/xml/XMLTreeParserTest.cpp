/*
 * Checks the parser that builds an XMLElement tree from bytes, the copying of such trees, and the
 * XMLSave and XMLLoad bindings for text and path values. Tree flattens a parsed document into an
 * indented listing, so a test can compare names, texts and nesting in one string. SavedContent
 * goes the other way and captures what a binding writes; the binding tests then parse that output
 * and load it back. The parser is lenient: odd input yields a partial tree or a null root.
 */
#include "formats/xml/XMLTreeParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/xml/XMLValueBinding.h"
#include "formats/xml/XMLWriter.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::Describe;
using testsupport::Plain;
using testsupport::Str;
using testsupport::TextRecorder;
using testsupport::U8;

// The result is null when the input starts no element, so callers assert on the root before using
// it.
std::unique_ptr<XMLElement> Parse(const std::string& text) { return XMLTreeParser::Parse(ConstData(text)); }

std::string Tree(const std::string& text) {
    const auto root = Parse(text);
    // A null root becomes the empty string, which cannot be confused with a described element,
    // since those begin with "<".
    return root ? Describe(Plain(*root)) : "";
}

TEST(XMLTreeParserTest, UIMessageWithAndWithoutLayout) {
    const auto root = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UIToClient>\n\t<ReadyForData></ReadyForData>\n</UIToClient>");
    ASSERT_TRUE(root);
    EXPECT_EQ(Str(root->m_name.Ref()), "UIToClient");
    ASSERT_EQ(root->m_children.size(), 1u);
    EXPECT_EQ(Str(root->m_children[0].m_name.Ref()), "ReadyForData");
    // The text before and after the child is joined: "\n\t" and "\n" become "\n\t\n".
    EXPECT_EQ(Str(root->GetValue()), "\n\t\n");
    // An element without text gives a null view, not a pointer to an empty string.
    EXPECT_EQ(root->m_children[0].GetValue().begin, nullptr);

    const auto compact = Parse("<UIToClient><ReadyForData></ReadyForData></UIToClient>");
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->GetValue().begin, nullptr);
    EXPECT_EQ(compact->GetValue().Length(), 0u);
}

TEST(XMLTreeParserTest, Attributes) {
    const auto root = Parse("<r id=\"1\" b='x' id=\"2\" a=\"&lt;&quot;\"></r>");
    ASSERT_TRUE(root);
    // The later of two equal names wins; the map is in key order.
    std::string keys;
    for (const auto& [name, value] : root->m_attributes) keys += Str(name.Ref()) + "=" + Str(value.Ref()) + ";";
    EXPECT_EQ(keys, "a=<\";b=x;id=2;");
    EXPECT_TRUE(root->HasAttribute("id"));
    // Lookup is case-sensitive, so "ID" does not find "id".
    EXPECT_FALSE(root->HasAttribute("ID"));
    EXPECT_EQ(Str(root->GetAttribute("b")), "x");
    EXPECT_EQ(Str(root->GetAttribute(U8("a"))), "<\"");
    EXPECT_THROW(root->GetAttribute("ID"), NoSuchAttribute);
    try {
        root->GetAttribute("missing");
    } catch (const NoSuchAttribute& error) {
        // The message is the bare class name, without the attribute that was asked for.
        EXPECT_STREQ(error.what(), "NoSuchAttribute");
    }
}

TEST(XMLTreeParserTest, ReferencesAndZeroBytes) {
    const auto root = Parse("<r n=\"a&#x0;b\" v&#x0;w=\"c\">x&amp;y&#xd;z&#x0;q</r>");
    ASSERT_TRUE(root);
    // A reference to the zero character just vanishes from element text, so "z&#x0;q" gives "zq".
    // In an attribute value it ends the value, so "a&#x0;b" gives "a".
    EXPECT_EQ(Str(root->GetValue()), "x&y\rzq");
    EXPECT_EQ(Str(root->GetAttribute("n")), "a");
    // The attribute name "v&#x0;w" is read as "v&#x0;w": names take no references.
    EXPECT_TRUE(root->HasAttribute("v&#x0;w"));
    // Zero bytes in the input itself cut names, values and texts the same way.
    const std::string raw = std::string("<r\0s n=\"a\0b\">x\0y</r>", 20);
    // The explicit length of 20 carries the literal past its first zero byte. The name is read as
    // "r", the value as "a" and the text as "x", so unlike a zero reference, a raw zero drops the
    // rest of the text.
    EXPECT_EQ(Tree(raw), Tree("<r n=\"a\">x</r>"));
}

// Names are shared through a table with a small cache in front of it:
// names that meet in one cache slot, and more names than the table keeps,
// must each still come out as written.
TEST(XMLTreeParserTest, ManyNamesComeOutAsWritten) {
    std::mt19937 random(9);
    std::vector<std::string> names;
    // The number makes each name unique and the run of x varies the length: 12 gives "n12xxe".
    for (int i = 0; i < 700; ++i) names.push_back("n" + std::to_string(i) + std::string(i % 5, 'x') + "e");
    std::vector<size_t> order;
    std::string document = "<r>";
    for (int i = 0; i < 3000; ++i) {
        const size_t pick = random() % names.size();
        // The picks are recorded because names repeat in random order, and each child is checked
        // against its own pick.
        order.push_back(pick);
        const std::string& name = names[pick];
        // The same name serves as element and attribute name, so both uses are checked. The
        // changing value has no influence on the result.
        document += "<" + name + " " + name + "=\"" + std::to_string(i) + "\"></" + name + ">";
    }
    document += "</r>";
    const auto root = Parse(document);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->m_children.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const XMLElement& child = root->m_children[i];
        const std::string& name = names[order[i]];
        ASSERT_EQ(Str(child.m_name.Ref()), name) << i;
        ASSERT_EQ(child.m_attributes.size(), 1u) << i;
        EXPECT_EQ(Str(child.m_attributes.begin()->first.Ref()), name) << i;
    }
}

TEST(XMLTreeParserTest, OddDocuments) {
    // When several elements stand at the top level, the last one is returned. An end tag closes
    // the innermost open element whatever name it carries, and surplus end tags are ignored. Text
    // counts once a tag follows it, so "unfinished" at the end of the input is lost. After "<br/>"
    // no child appears and the "x" is not added to r.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"no markup at all", ""},
        {"<?xml version=\"1.0\"?>", ""},
        {"before<r>in</r>after", "<r> text='in'\n"},
        {"<a>1</a><b>2</b>", "<b> text='2'\n"},
        {"<r><c>1</x>2</r>", "<r> text='2'\n  <c> text='1'\n"},
        {"<r></r></r></r>", "<r> text=''\n"},
        {"<r><c>unfinished", "<r> text=''\n  <c> text=''\n"},
        {"<r><br/>x</r>", "<r> text=''\n"},
        // Text around children is the parent's, in order; elements still
        // open at the end keep what they had.
        {"<r>a<c>b</c>c&lt;<x>y<z>", "<r> text='ac<'\n  <c> text='b'\n  <x> text='y'\n    <z> text=''\n"},
        {"<a>1</a><c>3<d>", "<c> text='3'\n  <d> text=''\n"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Tree(input), expected);
    }
}

// Children are gathered per depth and handed to their parent when it ends:
// lists short and long, siblings after a long list, lists at several depths
// at once, must each keep their own children in order.
TEST(XMLTreeParserTest, ChildListsOfEverySize) {
    // The document and its expected listing are built side by side from the same random counts.
    std::mt19937 random(3);
    std::string document = "<r>";
    std::string expected = "<r> text=''\n";
    // The sizes include 15, 16 and 17, on both sides of a power of two. Short and empty lists
    // follow long ones, so children left over from an earlier list would show up in the
    // comparison.
    for (const size_t count : {0, 1, 2, 15, 16, 17, 3, 40, 0, 1, 100, 2}) {
        document += "<p>";
        expected += "  <p> text=''\n";
        for (size_t i = 0; i < count; ++i) {
            const std::string name = "c" + std::to_string(i);
            const size_t grandchildren = random() % 20;
            // The text holds the size of the list, which helps to show where a misplaced child
            // came from.
            document += "<" + name + ">" + std::to_string(count);
            expected += "    <" + name + "> text='" + std::to_string(count) + "'\n";
            for (size_t j = 0; j < grandchildren; ++j) {
                document += "<g>" + std::to_string(j) + "</g>";
                expected += "      <g> text='" + std::to_string(j) + "'\n";
            }
            document += "</" + name + ">";
        }
        document += "</p>";
    }
    document += "</r>";
    EXPECT_EQ(Tree(document), expected);
}

TEST(XMLTreeParserTest, ParseOfATextView) {
    const std::string text = "<r>t</r>";
    const auto root = XMLTreeParser::Parse(U8(text));
    ASSERT_TRUE(root);
    EXPECT_EQ(Str(root->GetValue()), "t");
}

TEST(XMLTreeParserTest, ElementsAreValues) {
    XMLElement root("r", XMLAttributeMap{});
    // The returned reference is the child inside root, so text appended through it becomes part of
    // the tree.
    XMLElement& child = root.AddChildElement(XMLElement(U8("c"), XMLAttributeMap{}));
    child.AppendCharacters(U8("one"));
    child.AppendCharacters(U8("two"));
    // The copy is deep: the "!" added to root's child afterwards must not reach the copy.
    XMLElement copy = root;
    root.m_children[0].AppendCharacters(U8("!"));
    EXPECT_EQ(Str(copy.m_children[0].GetValue()), "onetwo");
    EXPECT_EQ(Str(root.m_children[0].GetValue()), "onetwo!");
    copy = root;
    EXPECT_EQ(Plain(copy), Plain(root));
    // Assigning a childless element must also drop the children the target had before.
    copy = XMLElement("solo", XMLAttributeMap{});
    EXPECT_TRUE(copy.m_children.empty());
}

// The largest frame the UI link carries, all nested start tags: parsing,
// copying and destroying must not use the call stack per level.
TEST(XMLTreeParserTest, DeepNestingNeedsNoStack) {
    // 0x200000 is 2097152 bytes. At three bytes for each "<a>" that gives 699050 nested levels.
    constexpr size_t cFrameSize = 0x200000;
    std::string frame;
    frame.reserve(cFrameSize);
    while (frame.size() + 3 <= cFrameSize) frame += "<a>";
    auto root = Parse(frame);
    ASSERT_TRUE(root);
    size_t levels = 1;
    // The walk is a loop because a recursive helper such as a tree printer could itself exhaust
    // the stack at this depth.
    for (const XMLElement* e = root.get(); !e->m_children.empty(); e = &e->m_children[0]) ++levels;
    EXPECT_EQ(levels, frame.size() / 3);
    auto copy = std::make_unique<XMLElement>(*root);
    // The original goes first, so the copy must own its whole chain to be destroyed after it.
    root.reset();
    copy.reset();
}

// ---- value bindings --------------------------------------------------------

std::string SavedContent(const std::function<void(XMLWriter&)>& save) {
    // The callback writes just the content of "v". The compact layout adds no line breaks or tabs
    // that would be read back as part of the value.
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
    writer.BeginElement("v");
    save(writer);
    writer.EndElement();
    return out.text;
}

TEST(XMLTreeParserTest, TextBindings) {
    // The carriage return is written as a reference because XML readers turn a raw one into a line
    // feed. Quotes need no escaping in element text.
    const std::string text = "a<b & \"c\"\r";
    EXPECT_EQ(SavedContent([&](XMLWriter& w) { XMLSave(w, U8(text)); }), "<v>a&lt;b &amp; \"c\"&#xd;</v>");
    const AutoUString<UTF8> owned = MakeUString(U8(text));
    const SharedUString<UTF8> shared(MakeUString(U8(text)));
    const CopiedUString<UTF8> copied(U8(text));
    const std::string expected = SavedContent([&](XMLWriter& w) { XMLSave(w, U8(text)); });
    EXPECT_EQ(SavedContent([&](XMLWriter& w) { XMLSave(w, owned); }), expected);
    EXPECT_EQ(SavedContent([&](XMLWriter& w) { XMLSave(w, shared); }), expected);
    EXPECT_EQ(SavedContent([&](XMLWriter& w) { XMLSave(w, copied); }), expected);

    const auto root = Parse(expected);
    ASSERT_TRUE(root);
    AutoUString<UTF8> loadedOwned;
    SharedUString<UTF8> loadedShared;
    CopiedUString<UTF8> loadedCopied;
    XMLLoad(*root, loadedOwned);
    XMLLoad(*root, loadedShared);
    XMLLoad(*root, loadedCopied);
    EXPECT_EQ(Str(loadedOwned.Ref()), text);
    EXPECT_EQ(Str(loadedShared.Ref()), text);
    EXPECT_EQ(Str(loadedCopied.Ref()), text);

    const auto empty = Parse("<v></v>");
    // The targets still hold the earlier text, so this shows that loading an empty element
    // replaces it: the owned string becomes null and the copied one empty.
    XMLLoad(*empty, loadedOwned);
    EXPECT_TRUE(loadedOwned.IsNull());
    XMLLoad(*empty, loadedCopied);
    EXPECT_TRUE(loadedCopied.IsEmpty());
}

TEST(XMLTreeParserTest, FileLocationBinding) {
    struct Case {
        const char* path;
        const char* written;
        const char* loaded;
    };
    // A path without special characters is written as it is, and one with "<" or "&" goes into a
    // CDATA section. A path containing "]]>" would end that section early, so it is escaped
    // character by character instead.
    const Case cases[] = {
        {"/var/opt/ZIVClient/file.txt", "<v>/var/opt/ZIVClient/file.txt</v>", "/var/opt/ZIVClient/file.txt"},
        {"/tmp/a<b", "<v><![CDATA[/tmp/a<b]]></v>", "/tmp/a<b"},
        {"/tmp/a&b>c", "<v><![CDATA[/tmp/a&b>c]]></v>", "/tmp/a&b>c"},
        {"/tmp/x]]>y<", "<v>/tmp/x]]&gt;y&lt;</v>", "/tmp/x]]>y<"},
        {"", "<v></v>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FileLocation location(c.path);
        const std::string written = SavedContent([&](XMLWriter& w) { XMLSave(w, location); });
        EXPECT_EQ(written, c.written);
        const auto root = Parse(written);
        ASSERT_TRUE(root);
        // The earlier path makes the empty row meaningful: loading has to clear it, not leave it
        // alone.
        FileLocation loaded("/previous");
        XMLLoad(*root, loaded);
        EXPECT_STREQ(loaded.FullPathName(), c.loaded);
    }
    // Loading applies the path rules.
    const auto root = Parse("<v>/tmp/dir/</v>");
    FileLocation loaded;
    XMLLoad(*root, loaded);
    // The trailing slash is dropped on loading.
    EXPECT_STREQ(loaded.FullPathName(), "/tmp/dir");
}

}  // namespace
