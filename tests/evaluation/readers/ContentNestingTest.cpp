// The content-file readers under the shared MIME nesting limit: a content
// file whose digests nest exactly cMaxMIMENesting messages deep is walked to
// its leaf; one level deeper is refused with ContentNestingTooDeep, the
// content files' kind of MIMENestingTooDeep, and so is a nest of 20,000
// levels, before the level past the limit starts; the leaf-part reader of
// an item (LeafContentFiller) counts its own levels under the same limit.
// The nests are written by Python's email generator
// (tests/oracles/nested_mime.py) and, for 20,000 levels, by a writer here.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "evaluation/readers/LeafContentFiller.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MessageMaker.h"
#include "support/NestedMime.h"
#include "support/TestSupport.h"

namespace {

// Counts the messages that start and the deepest open chain of them.
class DepthRecorder : public DigestReceiver {
public:
    void Start(uint32_t offset) override {
        DigestReceiver::Start(offset);
        ++started;
        if (Depth() > deepest) deepest = Depth();
    }
    LineReceiver& StartBody(uint32_t offset) override {
        LineReceiver& body = DigestReceiver::StartBody(offset);
        if (Ignoring()) ++leaves;
        return body;
    }

    uint32_t started = 0;
    uint32_t deepest = 0;
    uint32_t leaves = 0;
};


// levels - 1 digest headers, each opening its only part, and a text/plain
// leaf; no closing delimiters (each part ends at the end of the stream).
std::string NestedDigests(uint32_t levels) {
    return testsupport::NestedMultipartHeads("digest", levels) + testsupport::cTextLeaf;
}

// levels - 1 message/rfc822 headers, each message the body of the one
// before, and a text/plain leaf.
std::string NestedMessages(uint32_t levels) {
    std::string text;
    for (uint32_t level = 1; level < levels; ++level) text += "Content-Type: message/rfc822\n\n";
    return text + "Content-Type: text/plain\n\nleaf\n";
}

void Walk(DepthRecorder& recorder, const std::string& file) {
    AdviceMaker maker(recorder);
    maker.StartFile();
    maker.Receive(ConstData(file));
    maker.EndFile();
}

TEST(ContentNesting, ReadsAtTheLimitAndRefusesOneLevelPastIt) {
    for (const char* kind : {"digest", "rfc822"}) {
        SCOPED_TRACE(kind);
        DepthRecorder atLimit;
        Walk(atLimit, testsupport::NestedByPython(kind, cMaxMIMENesting));
        EXPECT_EQ(atLimit.started, cMaxMIMENesting);
        EXPECT_EQ(atLimit.deepest, cMaxMIMENesting);
        EXPECT_EQ(atLimit.leaves, 1u);

        DepthRecorder pastLimit;
        EXPECT_THROW(Walk(pastLimit, testsupport::NestedByPython(kind, cMaxMIMENesting + 1)), ContentNestingTooDeep);
        EXPECT_EQ(pastLimit.started, cMaxMIMENesting);
        EXPECT_EQ(pastLimit.leaves, 0u);
    }
}

TEST(ContentNesting, TheRefusalIsTheSharedOne) {
    static_assert(std::is_base_of_v<MIMENestingTooDeep, ContentNestingTooDeep>);
    static_assert(DigestReceiver::cMaxDepth == cMaxMIMENesting);
    DepthRecorder recorder;
    try {
        Walk(recorder, NestedDigests(20000));
        ADD_FAILURE() << "a nest of 20,000 digests was read";
    } catch (const MIMENestingTooDeep& refusal) {
        EXPECT_STREQ(refusal.what(), "ContentNestingTooDeep");  // the name the content-file callers log
    }
    EXPECT_EQ(recorder.started, cMaxMIMENesting);
}

TEST(ContentNesting, AnItemsOwnPartsCountTheirLevelsUnderTheSameLimit) {
    // The parts of one multipart/related item, as a merge receiver reads
    // them: the item is level 0 of its filler, its parts level 1 and on.
    const struct {
        uint32_t partLevels;
        bool refused;
    } rows[] = {{cMaxMIMENesting, false}, {cMaxMIMENesting + 1, true}, {20000, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.partLevels);
        // One part, split at the item's boundary "I", holding the nest.
        const std::string body = "--I\n" + NestedMessages(row.partLevels) + "--I--\n";
        LeafContentFiller filler{MIMEType(MIMEType::cMultipartRelated), ConstData("I")};
        LineMaker lines;
        const auto read = [&] {
            LineReceiver& parts = filler.StartBody(0);
            StartReceiveAndEnd(lines(parts), ConstData(body));
            filler.ReceiveEnd(static_cast<uint32_t>(body.size()));
        };
        if (row.refused) {
            EXPECT_THROW(read(), ContentNestingTooDeep);
        } else {
            EXPECT_NO_THROW(read());
        }
    }
}

}  // namespace
