#include "formats/xml/XMLStringBinding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "formats/xml/XMLTreeParser.h"
#include "runtime/unix/UnixLocal8Bit.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::TextRecorder;

// Runs each test in the UTF-8 locale and restores the process's afterwards.
class XMLStringBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

    static std::string Saved(const std::string& text) {
        TextRecorder out;
        XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
        writer.BeginElement("v");
        XMLSave(writer, text);
        writer.EndElement();
        return out.text;
    }

    std::string m_saved;
};

TEST_F(XMLStringBindingTest, ChoosesCDataOnlyWhereItIsSafe) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "<v>plain</v>"},
        {"a<b", "<v><![CDATA[a<b]]></v>"},
        {"a&b", "<v><![CDATA[a&b]]></v>"},
        {"a>b", "<v><![CDATA[a>b]]></v>"},
        {"a]]>b", "<v>a]]&gt;b</v>"},
        {"x\r\"y", "<v>x&#xd;\"y</v>"},
        {"caf\xC3\xA9", "<v>caf\xC3\xA9</v>"},
        {"", "<v></v>"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string written = Saved(text);
        EXPECT_EQ(written, expected);
        const auto root = XMLTreeParser::Parse(ConstData(written));
        ASSERT_TRUE(root);
        std::string loaded = "previous";
        XMLLoad(*root, loaded);
        EXPECT_EQ(loaded, text);
    }
}

TEST_F(XMLStringBindingTest, TranscodingFailuresPassOnAndWriteNothing) {
    TextRecorder out;
    XMLWriter writer(out, XMLFormatStyle{XMLFormatStyle::compact});
    writer.BeginElement("v");
    const std::string before = out.text;
    EXPECT_THROW(XMLSave(writer, std::string("bad \xFF byte")), UnixPlatform::MultiByteToWideConvertError);
    EXPECT_EQ(out.text, before);

    const auto root = XMLTreeParser::Parse(ConstData("<v>&#xff;</v>"));
    ASSERT_TRUE(root);
    std::string loaded = "kept";
    EXPECT_THROW(XMLLoad(*root, loaded), InvalidTextEncoding);
    EXPECT_EQ(loaded, "kept");
}

}  // namespace
