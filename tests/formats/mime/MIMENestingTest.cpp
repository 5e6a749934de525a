// The MIME nesting limit of MessagePartMaker: a message whose chain of open
// entities is exactly cMaxMIMENesting long is read to its leaf, one a level
// deeper is refused with MIMENestingTooDeep before the receiver hears of
// the level past the limit, and so is a nest of 20,000 levels, after the
// first cMaxMIMENesting of them. The nested messages are written by
// Python's email generator (tests/oracles/nested_mime.py), the 20,000-level
// one by a small writer here (Python's generator recurses once per level).
#include <gtest/gtest.h>

#include <string>

#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "support/NestedMime.h"
#include "support/TestSupport.h"

namespace {

// Descends into every multipart; counts entities, leaves and the deepest
// chain of open entities it saw.
class NestingWalker : public MessagePartReceiver {
public:
    void Start(uint32_t) override {
        ++open;
        ++entities;
        if (open > deepest) deepest = open;
    }
    LineReceiver& StartBody(uint32_t) override {
        ++leaves;
        return LineReceiver::ignore;
    }
    void ReceiveEnd(uint32_t) override { --open; }
    bool RecurseStartBody(uint32_t, MIMEType& type) override { return type.IsMultipart(); }
    void RecurseEnd(uint32_t, MIMEType&) override { --open; }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override {
        return MIMEType(enclosing.Code() == MIMEType::cMultipartDigest ? MIMEType::cMessageRFC822 : MIMEType::cTextPlain);
    }

    uint32_t FactoryDepth() const { return m_factory.Depth(); }

    uint32_t open = 0;
    uint32_t entities = 0;
    uint32_t leaves = 0;
    uint32_t deepest = 0;

private:
    DigestSplitterFactory m_factory;
};


// levels - 1 multipart/mixed headers, each opening its only part, and a
// leaf; no closing delimiters (each part ends at the end of the stream).
std::string NestedMixed(uint32_t levels) {
    return testsupport::NestedMultipartHeads("mixed", levels) + testsupport::cTextLeaf;
}

void Walk(NestingWalker& walker, MessagePartMaker& parts, const std::string& text) {
    MessageMaker maker(parts(walker));
    LineMaker lines(maker);
    StartReceiveAndEnd(lines, ConstData(text));
}

TEST(MIMENesting, ReadsAtTheLimitAndRefusesOneLevelPastIt) {
    for (const char* kind : {"mixed", "digest"}) {
        SCOPED_TRACE(kind);
        const std::string atLimit = testsupport::NestedByPython(kind, cMaxMIMENesting);
        NestingWalker walker;
        MessagePartMaker parts;
        Walk(walker, parts, atLimit);
        EXPECT_EQ(walker.leaves, 1u);
        EXPECT_EQ(walker.entities, cMaxMIMENesting);
        EXPECT_EQ(walker.deepest, cMaxMIMENesting);
        EXPECT_EQ(walker.open, 0u);
        EXPECT_EQ(parts.OpenLevels(), 0u);

        const std::string pastLimit = testsupport::NestedByPython(kind, cMaxMIMENesting + 1);
        NestingWalker refused;
        MessagePartMaker refusing;
        EXPECT_THROW(Walk(refused, refusing, pastLimit), MIMENestingTooDeep);
        EXPECT_EQ(refused.deepest, cMaxMIMENesting) << "the level past the limit is never started";
        EXPECT_EQ(refused.leaves, 0u);
        EXPECT_EQ(refusing.OpenLevels(), cMaxMIMENesting);
        refusing.Reset();
        EXPECT_EQ(refusing.OpenLevels(), 0u);
        EXPECT_EQ(refused.FactoryDepth(), 0u);
    }
}

TEST(MIMENesting, RefusesANestOfTwentyThousandLevelsAtTheLimit) {
    const std::string text = NestedMixed(20000);
    NestingWalker walker;
    MessagePartMaker parts;
    EXPECT_THROW(Walk(walker, parts, text), MIMENestingTooDeep);
    EXPECT_EQ(walker.entities, cMaxMIMENesting);
    EXPECT_EQ(walker.deepest, cMaxMIMENesting);
}

TEST(MIMENesting, TheWriterHereNestsAsPythonsDoes) {
    // The hand-made nest is read like Python's at the limit: one leaf at the
    // bottom of cMaxMIMENesting levels.
    NestingWalker walker;
    MessagePartMaker parts;
    Walk(walker, parts, NestedMixed(cMaxMIMENesting));
    EXPECT_EQ(walker.leaves, 1u);
    EXPECT_EQ(walker.deepest, cMaxMIMENesting);
}

}  // namespace
