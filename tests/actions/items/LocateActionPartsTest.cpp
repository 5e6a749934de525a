// The action part locator on items written by Python's email generator
// (action_items.py): the script and description ranges it answers are file
// positions, checked against the offsets Python reports for the bodies plus
// the item's place in its content file; every item that is not one related
// message with exactly one action part answers false and leaves the ranges
// zero and the subject as it was.
#include "actions/items/LocateActionParts.h"

#include <gtest/gtest.h>

#include <string>

#include "ActionItemFixture.h"
#include "actions/items/MessageFormatError.h"
#include "evaluation/content/MessageLocation.h"
#include "support/TestSupport.h"

namespace {

using actionitems::Fixture;
using actionitems::Span;
using FileRange = Range<uint32_t>;

// The fixture's span of the item's name, as file positions.
FileRange InFile(const Fixture& fixture, const std::string& name) {
    const uint32_t itemStart = fixture["item"].first;
    const Span span = fixture[name];
    return FileRange{itemStart + span.first, itemStart + span.second};
}

MessageLocation LocationOf(Fixture& fixture) {
    const Span item = fixture["item"];
    return MessageLocation(fixture.File(), 1, Range<unsigned long>{item.first, item.second}, 0,
                           cUnevaluatedFingerprint, 1);
}

std::string Bytes(const Fixture& fixture, const FileRange& range) {
    return testsupport::ReadWholeFile(fixture.Path()).substr(range.begin, range.Length());
}

class LocateActionPartsTest : public testing::Test {
protected:
    testsupport::TempDir m_dir;
};

TEST_F(LocateActionPartsTest, ActionItemsGiveTheirScriptAndDescription) {
    const struct {
        const char* kind;
        const char* scriptBody;
        const char* descriptionBody;  // null: the item has none
        const char* subject;
    } rows[] = {
        {"related", "body2", "body1", "Patch one"},
        {"actiononly", "body1", nullptr, "Bare action"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        Fixture fixture(m_dir, row.kind);
        const MessageLocation item = LocationOf(fixture);
        FileRange script{7, 8}, description{7, 8};
        Stringy subject("before");
        ASSERT_TRUE(LocateActionParts(item, script, description, subject));
        EXPECT_EQ(script, InFile(fixture, row.scriptBody));
        EXPECT_EQ(Bytes(fixture, script), "action one\r\n");
        if (row.descriptionBody) {
            EXPECT_EQ(description, InFile(fixture, row.descriptionBody));
            EXPECT_EQ(Bytes(fixture, description), "Installs the patch.\r\n");
        } else {
            EXPECT_EQ(description, FileRange{});
        }
        // The item's own subject, not its parts'.
        EXPECT_EQ(std::string(subject.CString()), row.subject);
        EXPECT_EQ(fixture.File().UseCount(), 0u) << "the content file is still held";
    }
}

TEST_F(LocateActionPartsTest, OtherItemsAnswerFalseWithZeroRanges) {
    // related2: a second script part; dashes: a shell part only; template:
    // two action parts around an analysis template (reading stops at the
    // template with one of them read); newstyle: a related analysis.
    for (const char* kind : {"related2", "dashes", "template", "newstyle", "mixed", "text"}) {
        SCOPED_TRACE(kind);
        Fixture fixture(m_dir, kind);
        const MessageLocation item = LocationOf(fixture);
        FileRange script{7, 8}, description{7, 8};
        Stringy subject("before");
        EXPECT_FALSE(LocateActionParts(item, script, description, subject));
        EXPECT_EQ(script, FileRange{});
        EXPECT_EQ(description, FileRange{});
        EXPECT_EQ(std::string(subject.CString()), "before");
    }
}

TEST_F(LocateActionPartsTest, MalformedItemsRaise) {
    for (const char* kind : {"octet", "image", "oldanalysis"}) {
        SCOPED_TRACE(kind);
        Fixture fixture(m_dir, kind);
        const MessageLocation item = LocationOf(fixture);
        FileRange script{7, 8}, description{7, 8};
        Stringy subject("before");
        EXPECT_THROW(LocateActionParts(item, script, description, subject), MessageFormatError);
        EXPECT_EQ(script, FileRange{});
        EXPECT_EQ(description, FileRange{});
        EXPECT_EQ(fixture.File().UseCount(), 0u) << "the content file is still held";
    }
}

}  // namespace
