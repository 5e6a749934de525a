// Everything the two writers produce is well formed for xmllint and reads
// back, through both readers, into the same tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/xml/XMLTreeParser.h"
#include "formats/xml/XMLTreeParserPL.h"
#include "formats/xml/XMLWriter.h"
#include "formats/xml/XMLWriterPL.h"
#include "foundation/text/UStringBuilder.h"
#include "support/TestSupport.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::Describe;
using testsupport::LineRecorder;
using testsupport::Plain;
using testsupport::PlainElement;
using testsupport::TextRecorder;
using testsupport::U8;

// A generated element: text segments around the children (one more segment
// than children), each written as character data or, where it may be, CDATA.
struct Node {
    PlainElement plain;  // what the readers must give back (in compact layout)
    std::vector<std::string> segments;
    // Runs parallel to segments: entry i tells how segment i is written.
    std::vector<bool> asCData;
    // An empty string means that no comment is written there.
    std::vector<std::string> comments;  // one before each child, for the portable writer
    std::vector<Node> children;
};

class Generator {
public:
    // The same seed and flag give the same tree again, so a seed shown in a failure message is
    // enough to rebuild its document.
    Generator(uint32_t seed, bool utf8) : m_random(seed), m_utf8(utf8) {}

    // Builds the element and its expected reading side by side, so both come from the same draws.
    // The root has depth 0 and elements at depth 4 get no children, which limits a tree to five
    // levels.
    Node Make(int depth) {
        Node node;
        node.plain.name = Name();
        const int attributeCount = static_cast<int>(m_random() % 4);
        // The index is put at the end of each name, so the names within one element differ even
        // when Name returns the same text twice. XML forbids repeated attribute names.
        for (int i = 0; i < attributeCount; ++i) {
            // Raw high bytes stay raw in attributes, so the portable writer's
            // values are ASCII here to keep its documents valid UTF-8.
            node.plain.attributes[Name() + std::to_string(i)] = Text(m_utf8);
        }
        const int childCount = depth > 3 ? 0 : static_cast<int>(m_random() % 4);
        // Runs once more than there are children, for the text after the last child; the break
        // below leaves before a child is made for it.
        for (int i = 0; i <= childCount; ++i) {
            const std::string segment = Text(true);
            node.segments.push_back(segment);
            // CDATA carries its bytes raw: never "]]>", and only UTF-8.
            const bool cdataSafe = segment.find("]]>") == std::string::npos && (m_utf8 || IsAscii(segment));
            node.asCData.push_back(cdataSafe && m_random() % 4 == 0);
            // The readers join all text of an element into one string, so the expected text is the
            // segments in order without a mark where the children stood.
            node.plain.text += segment;
            if (i == childCount) break;
            node.comments.push_back(m_random() % 3 == 0 ? Comment() : "");
            node.children.push_back(Make(depth + 1));
            // Copied only after the child is complete, because its plain form already includes its
            // own descendants.
            node.plain.children.push_back(node.children.back().plain);
        }
        return node;
    }

private:
    // The loop variable must be unsigned: where char is signed, 0xE9 would be negative and pass as
    // ASCII.
    static bool IsAscii(const std::string& text) {
        for (unsigned char c : text) {
            if (c >= 0x80) return false;
        }
        return true;
    }

    // A name can't start with a digit or a dot, which XML forbids, hence the two lists. Hyphens
    // are left out because SimpleXMLParserPL drops the first one in a start tag, so "my-tag" would
    // come back as "mytag". The size is reduced by one to skip the literal's closing zero.
    std::string Name() {
        static const char first[] = "abcXYZ_";
        static const char rest[] = "abcdefXYZ0189_.";
        std::string name(1, first[m_random() % (sizeof(first) - 1)]);
        const int length = static_cast<int>(m_random() % 6);
        for (int i = 0; i < length; ++i) name += rest[m_random() % (sizeof(rest) - 1)];
        return name;
    }

    // Joins 0 to 7 pieces, many of them characters that need escaping. The piece "&amp;" is meant
    // literally: it must come back as those five characters and not as "&".
    std::string Text(bool highBytes) {
        static const char* const ascii[] = {"a", "Z", "0", " ", "<", ">", "&", "\"", "'", "\r", "\n", "\t",
                                            "]]>", "]", ";", "&amp;", "#", "=", "/", "?", "!", "-", "--"};
        // UTF-8 for the UTF-8 writer; Latin-1 bytes for the portable one,
        // which turns them into references.
        static const char* const utf8[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        static const char* const latin1[] = {"\xE9", "\xB7", "\xFF", "\x80"};
        std::string text;
        const int length = static_cast<int>(m_random() % 8);
        for (int i = 0; i < length; ++i) {
            if (highBytes && m_random() % 5 == 0) {
                text += m_utf8 ? utf8[m_random() % std::size(utf8)] : latin1[m_random() % std::size(latin1)];
                continue;
            }
            text += ascii[m_random() % std::size(ascii)];
        }
        return text;
    }

    // Deliberately produces runs of hyphens, which XML doesn't allow inside a comment, so the
    // writer has to turn them into something xmllint accepts. The text isn't recorded in plain,
    // since comments don't appear in the trees.
    std::string Comment() {
        static const char* const pieces[] = {"note", " ", "-", "--", "---", ">", "\n", "<a>", "&"};
        std::string text;
        const int length = static_cast<int>(m_random() % 6);
        for (int i = 0; i < length; ++i) text += pieces[m_random() % std::size(pieces)];
        return text;
    }

    std::mt19937 m_random;
    bool m_utf8;
};

// Attributes come right after BeginElement because they belong to the start tag and must precede
// any content. Segment i is written before child i, so the last segment follows the last child.
void WriteNode(XMLWriter& writer, const Node& node) {
    writer.BeginElement(U8(node.plain.name));
    for (const auto& [name, value] : node.plain.attributes) writer.AddAttribute(U8(name), U8(value));
    for (size_t i = 0; i < node.segments.size(); ++i) {
        if (node.asCData[i]) {
            writer.WriteCData(U8(node.segments[i]));
        } else {
            writer.WriteString(U8(node.segments[i]));
        }
        if (i < node.children.size()) WriteNode(writer, node.children[i]);
    }
    writer.EndElement();
}

std::string WriteUTF8(const Node& root, uint32_t layout) {
    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle{layout});
    writer.BeginDocument(true);
    WriteNode(writer, root);
    writer.EndDocument();
    const AutoUString<UTF8> result = text.TakeResult();
    return testsupport::Str(result.Ref());
}

// Fills the caller's list and returns it, so that the call fits into an argument; the list itself
// lives on in the caller's scope.
XMLAttributeListPL& AttributeList(const Node& node, XMLAttributeListPL& list) {
    for (const auto& [name, value] : node.plain.attributes) list.Append({name.c_str(), value.c_str()});
    return list;
}

void WriteNodePL(XMLWriterPL& writer, const Node& node, bool isRoot) {
    // BeginDocument has already opened the root with its name and attributes, so only the elements
    // below it are begun here. The root is still closed by the EndElement at the end.
    if (!isRoot) {
        XMLAttributeListPL attributes;
        writer.BeginElement(node.plain.name.c_str(), AttributeList(node, attributes));
    }
    for (size_t i = 0; i < node.segments.size(); ++i) {
        const std::string& segment = node.segments[i];
        if (node.asCData[i]) {
            writer.WriteCDataString(segment.c_str());
        } else {
            writer.WriteString(ConstData(segment));
        }
        // Only the final segment has no child after it; the comment list has no entry for that
        // index either.
        if (i >= node.children.size()) continue;
        if (!node.comments[i].empty()) writer.WriteComment(StringPL(node.comments[i].c_str()));
        WriteNodePL(writer, node.children[i], false);
    }
    writer.EndElement();
}

std::string WritePortable(const Node& root, uint32_t layout) {
    LineRecorder out;
    XMLWriterPL writer(out, XMLFormatStyle{layout});
    XMLAttributeListPL attributes;
    writer.BeginDocument(root.plain.name.c_str(), AttributeList(root, attributes), NullOr<StringPL>());
    WriteNodePL(writer, root, true);
    writer.EndDocument();
    return out.text;
}

// The trees of both readers, which must agree; returns the UTF-8 reader's.
PlainElement ReadBoth(const std::string& document) {
    const auto utf8Root = XMLTreeParser::Parse(ConstData(document));
    XMLTreeParserPL portable;
    portable.Parse(document.data(), static_cast<uint32_t>(document.size()));
    // These checks don't end the function, since the fatal kind works only in functions returning
    // void. The test for null below is therefore needed before the trees are dereferenced.
    EXPECT_TRUE(utf8Root);
    EXPECT_TRUE(portable.m_root);
    if (!utf8Root || !portable.m_root) return PlainElement{};
    const PlainElement fromUTF8 = Plain(*utf8Root);
    const PlainElement fromPortable = Plain(*portable.m_root);
    EXPECT_EQ(fromUTF8, fromPortable) << Describe(fromUTF8) << "---\n" << Describe(fromPortable);
    return fromUTF8;
}

// One xmllint run checks every document, each as a file of its own.
void ExpectWellFormed(const std::vector<std::string>& documents) {
    // Must stay in scope until the command has run, because the files it reads are in this
    // directory.
    testsupport::TempDir directory;
    std::string names;
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::string name = directory / ("doc" + std::to_string(i) + ".xml");
        testsupport::WriteWholeFile(name, documents[i]);
        names += " " + testsupport::ShellQuote(name);
    }
    // Error output is merged into the captured text, so a failure message shows what xmllint
    // objected to and in which file.
    const testsupport::ProcessResult result = testsupport::RunCommand("xmllint --noout" + names + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

constexpr int cTreesPerRun = 60;
constexpr uint32_t cLayouts[] = {XMLFormatStyle::indented, XMLFormatStyle::lineBreaks, XMLFormatStyle::compact};

TEST(XMLRoundTripTest, UTF8Writer) {
    for (uint32_t layout : cLayouts) {
        SCOPED_TRACE(layout);
        std::vector<std::string> documents;
        for (int seed = 0; seed < cTreesPerRun; ++seed) {
            SCOPED_TRACE(seed);
            const Node root = Generator(seed, true).Make(0);
            documents.push_back(WriteUTF8(root, layout));
            const PlainElement read = ReadBoth(documents.back());
            // Only the compact layout must give back the generated text exactly. For the other
            // two, ReadBoth still requires that both readers agree.
            if (layout == XMLFormatStyle::compact) {
                EXPECT_EQ(read, root.plain) << documents.back();
            }
        }
        ExpectWellFormed(documents);
    }
}

TEST(XMLRoundTripTest, PortableWriter) {
    for (uint32_t layout : cLayouts) {
        SCOPED_TRACE(layout);
        std::vector<std::string> documents;
        for (int seed = 0; seed < cTreesPerRun; ++seed) {
            SCOPED_TRACE(seed);
            // Seeds start at 1000, so these trees come from other random sequences than those of
            // the UTF-8 test.
            const Node root = Generator(1000 + seed, false).Make(0);
            documents.push_back(WritePortable(root, layout));
            // 8-bit text comes out as pure ASCII.
            for (unsigned char c : documents.back()) ASSERT_LT(c, 0x80) << documents.back();
            const PlainElement read = ReadBoth(documents.back());
            if (layout == XMLFormatStyle::compact) {
                // The generated tree holds Latin-1 bytes such as 0xE9. Each must appear again as
                // that one byte, although the document carried it in ASCII only.
                EXPECT_EQ(read, root.plain) << documents.back();
            }
        }
        ExpectWellFormed(documents);
    }
}

TEST(XMLRoundTripTest, XmllintRefusesWhatIsNotWellFormed) {
    // The judge itself works: a comment with "--" and a bare "&" are refused.
    EXPECT_NE(testsupport::XmllintStatus("<?xml version=\"1.0\"?><r><!-- a--b --></r>"), 0);
    EXPECT_NE(testsupport::XmllintStatus("<r>&</r>"), 0);
    // The accepted document is the counterpart: if xmllint couldn't run at all, a nonzero status
    // would satisfy the two checks above but not this one.
    EXPECT_EQ(testsupport::XmllintStatus("<r>&#xe9;</r>"), 0);
}

}  // namespace
