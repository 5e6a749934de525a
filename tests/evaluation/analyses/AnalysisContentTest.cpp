// Analysis content: activations read by AnalysisReceiver (old-form property
// references, new-form detection and what disarms it, the multiparts it
// descends into, the field rules), and analysis templates read back from a
// content file by AnalysisTemplateKestleReceiver into a property list (the
// byte ranges must name each property's relevance text in the file).
#include <gtest/gtest.h>

#include <string>

#include "evaluation/analyses/AnalysisReceiver.h"
#include "evaluation/analyses/AnalysisTemplateKestleReceiver.h"
#include "evaluation/analyses/AnalysisTemplateReceiver.h"
#include "foundation/languages/IntervalText.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "support/AnalysisContent.h"
#include "support/TestSupport.h"

namespace {

using testsupport::cContentSiteURL;

// Feeds an activation's text through the MIME readers in chunks.
void ReadActivation(const std::string& text, AnalysisReceiver& receiver, size_t chunk = 1024) {
    MessagePartMaker parts(receiver);
    MessageMaker message(parts);
    LineMaker lines(message);
    lines.Start(0);
    for (size_t at = 0; at < text.size(); at += chunk) lines.Receive(ConstData(text.substr(at, chunk)));
    lines.ReceiveEnd();
}

std::string Reference(const std::string& fields) {
    return "--R\r\nContent-Type: application/x-tavrel-itclient-property-reference\r\n" + fields + "\r\nbody\r\n";
}

std::string Related(const std::string& parts) {
    return "Content-Type: multipart/related; boundary=\"R\"\r\n\r\n" + parts + "--R--\r\n";
}

const std::string cFields = "Kestle-Context: 500\r\nSite-Context: http://a/s\r\nX-Property-Id: 1\r\n";

TEST(AnalysisReceiverTest, OldFormReferencesAndTheirFieldRules) {
    const struct {
        const char* name;
        std::string text;
        bool added;
        bool keepStatistics;
    } rows[] = {
        {"a reference", Related(Reference(cFields + "X-Result-Id: 70\r\n")), true, false},
        {"TRUE in capitals keeps statistics",
         Related(Reference(cFields + "X-Result-Id: 70\r\nX-Keep-Statistics: TRUE\r\n")), true, true},
        {"yes does not", Related(Reference(cFields + "X-Result-Id: 70\r\nX-Keep-Statistics: yes\r\n")), true, false},
        {"blanks between digits are skipped",
         Related(Reference("Kestle-Context: 5 0 0\r\nSite-Context: http://a/s\r\nX-Property-Id: 1\r\nX-Result-Id: 7 0\r\n")),
         true, false},
        {"a non-digit makes the field invalid", Related(Reference(cFields + "X-Result-Id: 70x\r\n")), false, false},
        {"no result id", Related(Reference(cFields)), false, false},
        {"no site context",
         Related(Reference("Kestle-Context: 500\r\nX-Property-Id: 1\r\nX-Result-Id: 70\r\n")), false, false},
        {"another part type",
         Related("--R\r\nContent-Type: text/plain\r\n" + cFields + "X-Result-Id: 70\r\n\r\nbody\r\n"), false, false},
        {"inside multipart/mixed nothing is read",
         "Content-Type: multipart/mixed; boundary=\"R\"\r\n\r\n" + Reference(cFields + "X-Result-Id: 70\r\n") +
             "--R--\r\n",
         false, false},
        {"inside a digest, through a related part",
         "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n--D\r\nContent-Type: multipart/related; "
         "boundary=\"R\"\r\n\r\n" + Reference(cFields + "X-Result-Id: 70\r\n") + "--R--\r\n--D--\r\n",
         true, false},
        {"a digest part without type is message/rfc822, no reference",
         "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n--D\r\n" + cFields +
             "X-Result-Id: 70\r\n\r\nbody\r\n--D--\r\n",
         false, false},
    };
    for (const auto& row : rows) {
        for (size_t chunk : {3, 1024}) {
            SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
            AnalysisPropertyList list(true);
            AnalysisReceiver receiver(list, true);
            ReadActivation(row.text, receiver, chunk);
            ASSERT_EQ(list.Properties().size(), row.added ? 1u : 0u);
            if (!row.added) continue;
            const AnalysisProperty& property = list.Properties()[0];
            EXPECT_EQ(property.m_resultId, 70u);
            EXPECT_EQ(property.m_analysisItemId, 500u);
            EXPECT_EQ(property.m_propertyId, 1u);
            EXPECT_EQ(list.SiteURLOf(property), Stringy("http://a/s"));
            EXPECT_EQ(property.m_keepStatistics, row.keepStatistics);
            EXPECT_FALSE(property.m_questionProperty);
        }
    }
}

TEST(AnalysisReceiverTest, AKnownResultIdIsMarkedPresentNotAddedAgain) {
    AnalysisPropertyList list(true);
    list.AddAnalysisProperty(70, "http://a/other", 9, 9, false, false);
    list.Invalidate();
    AnalysisReceiver receiver(list, true);
    ReadActivation(Related(Reference(cFields + "X-Result-Id: 70\r\n") + Reference(cFields + "X-Result-Id: 71\r\n")),
                   receiver);
    ASSERT_EQ(list.Properties().size(), 2u);
    EXPECT_TRUE(list.Properties()[0].m_present);
    EXPECT_EQ(list.Properties()[0].m_analysisItemId, 9u) << "the other fields do not replace the listed ones";
    EXPECT_EQ(list.Properties()[1].m_resultId, 71u);
}

TEST(AnalysisReceiverTest, NewFormDetection) {
    const std::string newForm = testsupport::NewActivation(901, 600, cContentSiteURL);
    {
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, true);
        EXPECT_THROW(ReadActivation(newForm, receiver), FoundNewStyleAnalysis);
        EXPECT_EQ(receiver.GetKestleID(), 600u);
        EXPECT_EQ(MakeString(receiver.GetSiteContext()), cContentSiteURL);
        EXPECT_TRUE(list.Properties().empty());
    }
    {
        SCOPED_TRACE("disarmed: nothing found, nothing added");
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, false);
        EXPECT_NO_THROW(ReadActivation(newForm, receiver));
        EXPECT_TRUE(list.Properties().empty());
    }
    {
        SCOPED_TRACE("the type parameter is compared byte for byte");
        std::string upper = newForm;
        upper.replace(upper.find("x-tavrel-itclient-analysis"), 6, "X-TAVR");
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, true);
        EXPECT_NO_THROW(ReadActivation(upper, receiver));
    }
    {
        SCOPED_TRACE("an outer multipart/signed disarms detection; the inner references are read");
        const std::string inner =
            "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-analysis\"; boundary=\"R\"\r\n\r\n" +
            Reference(cFields + "X-Result-Id: 70\r\n") + "--R--\r\n";
        const std::string signedForm =
            "Kestle-Context: 600\r\nSite-Context: http://a/s\r\nContent-Type: multipart/signed; "
            "protocol=\"application/pkcs7-signature\"; micalg=sha1; boundary=\"S\"\r\n\r\n--S\r\n" +
            inner + "--S\r\nContent-Type: application/pkcs7-signature\r\n\r\nAAAA\r\n--S--\r\n";
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, true);
        EXPECT_NO_THROW(ReadActivation(signedForm, receiver));
        ASSERT_EQ(list.Properties().size(), 1u);
        EXPECT_EQ(list.Properties()[0].m_resultId, 70u);
    }
    {
        SCOPED_TRACE("without a valid kestle-context it is no new form");
        std::string invalid = newForm;
        invalid.replace(invalid.find("Kestle-Context: 600"), 19, "Kestle-Context: 6x0");
        AnalysisPropertyList list(true);
        AnalysisReceiver receiver(list, true);
        EXPECT_NO_THROW(ReadActivation(invalid, receiver));
    }
}

class AnalysisTemplateTest : public ::testing::Test {
protected:
    testsupport::AnalysisContent m_world;
};

TEST_F(AnalysisTemplateTest, PropertyPartsGiveRangesPeriodsAndStatistics) {
    const std::string item = testsupport::AnalysisItem(
        500, {{"1", "1:00:00", "world \"color\"", true},
              {"12a", "", "skipped", false},
              {"2", "", "(1;2;3)", false},
              {"3", "2 days, 0:00:00", "\"three\"", false},
              // Longer than a read chunk: its range spans chunk boundaries.
              {"4", "", "\"" + std::string(2500, 'x') + "\"", false}});
    MessageFile& file = m_world.AddFile(m_world.contentSite, "analyses.zkm", testsupport::ContentFile({item}));
    MessageLocation* location = m_world.Item(500);
    ASSERT_NE(location, nullptr);
    const std::string content = testsupport::ReadWholeFile(file.Location().FullPathName());

    AnalysisPropertyList list(false, cContentSiteURL, 500);
    AnalysisTemplateReceiver target(list, *location, true);
    AnalysisTemplateKestleReceiver reader(*location, target);
    reader.Parse();
    ASSERT_EQ(list.Properties().size(), 4u);
    const std::string longText = "\"" + std::string(2500, 'x') + "\"";
    const struct {
        uint64_t id;
        std::string text;
        int64_t interval;
        bool keepStatistics;
    } rows[] = {
        {1, "world \"color\"", 3600LL * 1000000, true},
        {2, "(1;2;3)", 0, false},
        {3, "\"three\"", 2 * 86400LL * 1000000, false},
        {4, longText, 0, false},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].id);
        const AnalysisProperty& property = list.Properties()[i];
        EXPECT_EQ(property.m_propertyId, rows[i].id);
        EXPECT_EQ(property.m_resultId, 0u);
        EXPECT_EQ(property.m_analysisItemId, 500u);
        EXPECT_TRUE(property.m_hasDefinition);
        EXPECT_EQ(property.m_interval.Microseconds(), rows[i].interval);
        EXPECT_EQ(property.m_keepStatistics, rows[i].keepStatistics);
        EXPECT_EQ(property.m_definitionTime, file.ModificationTime());
        const std::string body = content.substr(property.m_range.begin, property.m_range.Length());
        EXPECT_EQ(body.substr(0, body.find_last_not_of("\r\n") + 1), rows[i].text);
        EXPECT_EQ(list.SiteURLOf(property), Stringy(cContentSiteURL));
    }
    EXPECT_FALSE(file.IsOpen() && !file.CanClose()) << "the file is released after the parse";
}

}  // namespace
