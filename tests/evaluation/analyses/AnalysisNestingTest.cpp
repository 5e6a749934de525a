// Analysis items under the shared MIME nesting limit: an activation whose
// property reference lies at the bottom of digests nested exactly
// cMaxMIMENesting entities deep is read and its property added; one level
// deeper the MIME reader refuses it with MIMENestingTooDeep before the level
// past the limit starts, and nothing is added; a nest of 20,000 levels is
// refused the same way. Digests nested by Python's email generator
// (tests/oracles/nested_mime.py) are read and refused at the same depths.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/analyses/AnalysisReceiver.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "support/NestedMime.h"
#include "support/TestSupport.h"

namespace {

// As AnalysisItemReader feeds an item: the MIME readers in 1024-byte chunks.
void ReadActivation(const std::string& text, AnalysisReceiver& receiver) {
    MessagePartMaker parts(receiver);
    MessageMaker message(parts);
    LineMaker lines(message);
    lines.Start(0);
    for (size_t at = 0; at < text.size(); at += 1024) lines.Receive(ConstData(text.substr(at, 1024)));
    lines.ReceiveEnd();
}

// levels - 2 digests, each opening its only part, around a multipart/related
// whose one part is a property reference: levels entities from the outermost
// message to the reference.
std::string NestedReference(uint32_t levels) {
    return testsupport::NestedMultipartHeads("digest", levels - 1, "\r\n") +
           "Content-Type: multipart/related; boundary=\"R\"\r\n\r\n--R\r\n"
           "Content-Type: application/x-tavrel-itclient-property-reference\r\n"
           "Kestle-Context: 500\r\nSite-Context: http://a/s\r\nX-Property-Id: 1\r\nX-Result-Id: 70\r\n\r\nbody\r\n"
           "--R--\r\n";
}


TEST(AnalysisNesting, AReferenceAtTheLimitIsReadOneLevelPastIsRefused) {
    const struct {
        uint32_t levels;
        bool refused;
    } rows[] = {{cMaxMIMENesting, false}, {cMaxMIMENesting + 1, true}, {20000, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.levels);
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, true);
        const std::string text = NestedReference(row.levels);
        if (row.refused) {
            EXPECT_THROW(ReadActivation(text, receiver), MIMENestingTooDeep);
            EXPECT_TRUE(list.Properties().empty());
            continue;
        }
        ASSERT_NO_THROW(ReadActivation(text, receiver));
        ASSERT_EQ(list.Properties().size(), 1u);
        EXPECT_EQ(list.Properties()[0].m_resultId, 70u);
    }
}

TEST(AnalysisNesting, DigestsNestedByPythonAreReadToTheLimit) {
    AnalysisPropertyList list(true);
    AnalysisReceiver atLimit(list, true);
    EXPECT_NO_THROW(ReadActivation(testsupport::NestedByPython("digest", cMaxMIMENesting), atLimit));
    AnalysisReceiver pastLimit(list, true);
    EXPECT_THROW(ReadActivation(testsupport::NestedByPython("digest", cMaxMIMENesting + 1), pastLimit), MIMENestingTooDeep);
    EXPECT_TRUE(list.Properties().empty());
}

}  // namespace
