// The action content reader on items written by Python's email generator
// (action_items.py next to this file): each item is read from its range in
// a content file through the open-file cache, and its ranges are checked
// against the byte offsets Python reports for the bodies. The merge-time
// reader of the same items (LeafContentFiller) is driven the way the merge
// receivers drive it and must count the same script parts.
#include "actions/items/ActionContentFiller.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ActionItemFixture.h"
#include "actions/items/ActionContent.h"
#include "actions/items/MessageFormatError.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/LeafContentFiller.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileErrors.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t cAction = 16422;     // application/x-tavrel-itclient-action
constexpr uint32_t cShell = 16417;      // application/x-kestle-windows-shell
constexpr uint32_t cRelated = 20489;    // multipart/related
constexpr uint32_t cMixed = 20480;      // multipart/mixed
constexpr uint32_t cNotKnown = 28672;   // no type read yet

using actionitems::Fixture;
using actionitems::Span;

std::string Text(const Stringy& text) { return text.CString(); }
std::string Text(ConstData data) { return std::string(reinterpret_cast<const char*>(data.Start()), data.Length()); }

// The results of one reading; threw holds the name of what passed out.
struct Reading {
    ActionContent content;
    bool newStyle = false;
    bool analysisTemplate = false;
    std::string siteContext;
    std::string threw;
};

std::unique_ptr<Reading> Read(Fixture& fixture) {
    auto reading = std::make_unique<Reading>();
    const Span item = fixture["item"];
    try {
        ActionContentFiller filler(reading->content, fixture.File(), item.first, item.second);
        reading->newStyle = filler.FoundNewStyleAnalysis();
        reading->analysisTemplate = filler.FoundAnalysisTemplate();
        reading->siteContext = Text(filler.SiteContext());
    } catch (const DebuggableException& e) {
        reading->threw = e.what();
    }
    EXPECT_EQ(fixture.File().UseCount(), 0u) << "the content file is still held";
    return reading;
}

Span Range(const ActionContent& content) { return {content.m_rangeStart, content.m_rangeEnd}; }
Span Body(const ActionContentItem& item) { return {item.m_bodyStart, item.m_end}; }

class ActionContentTest : public testing::Test {
protected:
    testsupport::TempDir m_dir;
};

TEST_F(ActionContentTest, RelatedItemsGiveTheirDescriptionAndScriptParts) {
    const struct {
        const char* kind;
        std::vector<uint32_t> partTypes;
    } rows[] = {{"related", {cAction}}, {"related2", {cAction, cShell}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        Fixture fixture(m_dir, row.kind);
        const auto reading = Read(fixture);
        ASSERT_EQ(reading->threw, "");
        const ActionContent& content = reading->content;
        EXPECT_FALSE(reading->newStyle);
        EXPECT_FALSE(reading->analysisTemplate);
        EXPECT_EQ(content.m_type.Code(), cRelated);
        EXPECT_FALSE(content.m_expectTop);
        EXPECT_EQ(Range(content), fixture["body1"]);
        EXPECT_EQ(Text(content.m_partSubject), "About the patch");
        EXPECT_EQ(Text(content.m_subject), "Patch one");
        ASSERT_EQ(content.m_parts.GetLength(), row.partTypes.size());
        for (uint32_t i = 0; i < content.m_parts.GetLength(); ++i) {
            SCOPED_TRACE(i);
            const ActionContentItem& part = content.m_parts[i];
            const std::string n = std::to_string(i + 2);
            EXPECT_EQ(part.m_type.Code(), row.partTypes[i]);
            EXPECT_EQ(Body(part), fixture["body" + n]);
            EXPECT_EQ(part.m_start, fixture["part" + n].first);
            EXPECT_EQ(part.m_depth, 2u);
            EXPECT_TRUE(part.m_started && part.m_bodySeen && part.m_endSeen);
        }
        // Spaces and tabs around the value are dropped.
        EXPECT_EQ(Text(content.m_parts[0].m_contentId), "<act1@items>");
        EXPECT_EQ(Text(content.m_parts[0].m_subject), "Action one");
        if (content.m_parts.GetLength() < 2) continue;
        // The shell part has no "subject": it keeps the value read last.
        EXPECT_EQ(Text(content.m_parts[1].m_subject), "Action one");
        EXPECT_EQ(Text(content.m_parts[1].m_contentId), "<shell@items>");
    }
}

TEST_F(ActionContentTest, SingleAndMixedItems) {
    Fixture text(m_dir, "text");
    const auto plain = Read(text);
    ASSERT_EQ(plain->threw, "");
    EXPECT_EQ(plain->content.m_type.Code(), 0u);
    EXPECT_EQ(Range(plain->content), text["body0"]);
    EXPECT_EQ(Text(plain->content.m_partSubject), "Plain one");
    EXPECT_TRUE(plain->content.m_parts.IsEmpty());

    Fixture mixed(m_dir, "mixed");
    const auto reading = Read(mixed);
    ASSERT_EQ(reading->threw, "");
    const ActionContent& content = reading->content;
    EXPECT_EQ(content.m_type.Code(), cMixed);
    EXPECT_TRUE(content.m_firstPartSeen);
    // Part A gave the range; it has no "subject" and takes its message's.
    EXPECT_EQ(Range(content), mixed["body1"]);
    EXPECT_EQ(Text(content.m_partSubject), "Mixed one");
    // Then B, then the item's own message, which ends last.
    ASSERT_EQ(content.m_parts.GetLength(), 2u);
    EXPECT_EQ(content.m_parts[0].m_type.Code(), cAction);
    EXPECT_EQ(Body(content.m_parts[0]), mixed["body2"]);
    EXPECT_EQ(Text(content.m_parts[0].m_subject), "Part B");
    EXPECT_EQ(content.m_parts[1].m_type.Code(), cMixed);
    EXPECT_EQ(content.m_parts[1].m_depth, 1u);
    EXPECT_EQ(content.m_parts[1].m_start, 0u);
    EXPECT_EQ(Body(content.m_parts[1]), mixed["top"]);
}

TEST_F(ActionContentTest, AnalysesStopTheReadingEarly) {
    Fixture newStyle(m_dir, "newstyle");
    const auto analysis = Read(newStyle);
    ASSERT_EQ(analysis->threw, "");
    EXPECT_TRUE(analysis->newStyle);
    EXPECT_FALSE(analysis->analysisTemplate);
    // Stopped at the item's own body: nothing was filled.
    EXPECT_TRUE(analysis->content.m_parts.IsEmpty());
    EXPECT_EQ(analysis->content.m_type.Code(), cNotKnown);
    EXPECT_TRUE(analysis->content.m_expectTop);

    Fixture templ(m_dir, "template");
    const auto reading = Read(templ);
    ASSERT_EQ(reading->threw, "");
    EXPECT_FALSE(reading->newStyle);
    EXPECT_TRUE(reading->analysisTemplate);
    // The parts that ended before the template stay; the later action does not come.
    EXPECT_EQ(Range(reading->content), templ["body1"]);
    ASSERT_EQ(reading->content.m_parts.GetLength(), 1u);
    EXPECT_EQ(Body(reading->content.m_parts[0]), templ["body2"]);
}

TEST_F(ActionContentTest, UnacceptedStructuresThrowMessageFormatError) {
    Fixture octet(m_dir, "octet");
    const auto opaque = Read(octet);
    EXPECT_EQ(opaque->threw, "MessageFormatError");
    // Refused at its body's start: the type was looked at and not taken.
    EXPECT_FALSE(opaque->content.m_expectTop);
    EXPECT_EQ(opaque->content.m_type.Code(), cNotKnown);

    // A related part that is neither description nor script part is refused
    // when it ends; what ended before it was taken.
    for (const char* kind : {"image", "oldanalysis"}) {
        SCOPED_TRACE(kind);
        Fixture fixture(m_dir, kind);
        const auto reading = Read(fixture);
        EXPECT_EQ(reading->threw, "MessageFormatError");
        EXPECT_EQ(reading->content.m_type.Code(), cRelated);
        EXPECT_EQ(Range(reading->content), fixture["body1"]);
    }
    ActionContent related;
    related.StartBody(MIMEType(cRelated));
    ActionContentItem image(10);
    image.m_type = MIMEType(0x1001);  // image/gif
    EXPECT_THROW(related.ReceiveEnd(image), MessageFormatError);
}

TEST_F(ActionContentTest, TheContentFileIsReleasedOnEveryWayOut) {
    const struct {
        const char* kind;
        uint32_t pastEnd;  // bytes asked for beyond the item
        const char* threw;
    } rows[] = {
        {"text", 0, ""},
        {"newstyle", 0, ""},
        {"octet", 0, "MessageFormatError"},
        {"text", 100000, "FileReadingLoopEndOfFileError"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.threw);
        Fixture fixture(m_dir, row.kind);
        const Span item = fixture["item"];
        ActionContent content;
        std::string threw;
        try {
            ActionContentFiller filler(content, fixture.File(), item.first, item.second + row.pastEnd);
        } catch (const DebuggableException& e) {
            threw = e.what();
        }
        EXPECT_EQ(threw, row.threw);
        EXPECT_EQ(fixture.File().UseCount(), 0u);
        EXPECT_TRUE(fixture.File().CanClose());
    }
    // A file that cannot be opened counts no user either.
    MessageFile missing(nullptr, FileLocation((m_dir / "missing.zkm").c_str()));
    ActionContent content;
    EXPECT_THROW(ActionContentFiller(content, missing, 0, 10), FileNotFoundError);
    EXPECT_EQ(missing.UseCount(), 0u);
}

// The merge-time reader, driven as the merge receivers drive it: built at the
// item's body with the item's type and boundary, given the body and the end.
struct LeafResult {
    uint32_t scriptParts = 0;
    bool action = false;
    bool templatePart = false;
    friend bool operator==(const LeafResult&, const LeafResult&) = default;
};

LeafResult ReadLeaf(const std::string& item) {
    struct Item : DigestReceiver {
        std::unique_ptr<LeafContentFiller> filler;
        LeafResult result;
        LineReceiver& StartBody(uint32_t offset) override {
            DigestReceiver::StartBody(offset);
            filler = std::make_unique<LeafContentFiller>(CurrentType(), ContentType().Boundary());
            return filler->StartBody(offset);
        }
        void ReceiveEnd(uint32_t offset) override {
            DigestReceiver::ReceiveEnd(offset);
            filler->ReceiveEnd(offset);
            result = {filler->ScriptParts(), filler->HasActionPart(), filler->HasTemplatePart()};
        }
    } reader;
    AdviceMaker maker(reader);
    maker.StartFile();
    maker.Receive(ConstData(reinterpret_cast<const byte*>(item.data()), static_cast<uint32_t>(item.size())));
    maker.EndFile();
    return reader.result;
}

TEST_F(ActionContentTest, TheMergeTimeReaderCountsTheSameScriptParts) {
    const struct {
        const char* kind;
        LeafResult expected;
    } rows[] = {
        {"leaf", {2, true, false}},
        // The action part starts after the shell part ended.
        {"shellfirst", {2, false, false}},
        // Lines of the description that begin with "--" are no delimiters.
        {"dashes", {1, false, false}},
        // The template part starts after the action part ended.
        {"template", {2, true, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        Fixture fixture(m_dir, row.kind);
        const LeafResult leaf = ReadLeaf(fixture.ItemBytes());
        EXPECT_EQ(leaf.scriptParts, row.expected.scriptParts);
        EXPECT_EQ(leaf.action, row.expected.action);
        EXPECT_EQ(leaf.templatePart, row.expected.templatePart);
        const auto reading = Read(fixture);
        if (reading->analysisTemplate) continue;
        EXPECT_EQ(reading->content.m_parts.GetLength(), row.expected.scriptParts);
    }
}

}  // namespace
