#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/configuration/ConfigurationNumber.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/ConfigurationString.h"
#include "runtime/configuration/SettingStores.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr char cChunkSection[] = "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_UploadManager_ChunkSize";
constexpr char cReservedSection[] =
    "Software\\Tavrel\\VornixClient\\Settings\\Client\\__ZIVClient_UploadManager_ChunkSize";

class Values : public testconfig::EmptyClientFileTest {
protected:
    void Stored(const std::string& text) {
        WriteWholeFile(m_client, text);
        ResetConfigurationForTesting();
    }
};

TEST_F(Values, AClientSettingNumberKeepsItsDefaultUnlessADecimalNumeralIsStored) {
    struct Row {
        const char* stored;  // null: no key
        uint32_t expected;
    } rows[] = {{nullptr, 131072}, {"\"\"", 131072}, {"12ab", 131072}, {"65536", 65536},
                {"4294967296", 131072}, {"%2012", 131072}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(none)");
        Stored(row.stored ? std::string("[") + cChunkSection + "]\nvalue = " + row.stored + "\n" : "");
        ConfigurationNumber chunk(cConfigurationClientSetting, "ZIVClient", "UploadManager", "ChunkSize", 131072);
        EXPECT_EQ(chunk.Value(), row.expected);
    }
}

TEST_F(Values, TypeThreeReadsTheSectionWithTwoUnderscores) {
    Stored(std::string("[") + cReservedSection + "]\nvalue = 77\n[" + cChunkSection + "]\nvalue = 11\n");
    EXPECT_EQ(ConfigurationNumber(cConfigurationReservedClientSetting, "ZIVClient", "UploadManager", "ChunkSize", 1)
                  .Value(),
              77u);
    // A product that begins with "_" under type 2 names the same setting.
    EXPECT_EQ(ConfigurationNumber(cConfigurationClientSetting, "_ZIVClient", "UploadManager", "ChunkSize", 1).Value(),
              77u);
    EXPECT_EQ(ConfigurationNumber64(cConfigurationReservedClientSetting, "ZIVClient", "UploadManager", "ChunkSize", 1)
                  .Value(),
              77u);
}

TEST_F(Values, SetWritesOnlyTheValueKeyAndKeepsTheEffectiveDate) {
    Instant date(1797292800LL * 1000000);
    ASSERT_TRUE(UnixPlatform::ZIVSettingStore().Set("Client", "_ZIVClient_ArchiveManager_OperatingMode", "1", date,
                                                    nullptr));
    ConfigurationNumber mode(cConfigurationClientSetting, "ZIVClient", "ArchiveManager", "OperatingMode", 0);
    EXPECT_EQ(mode.Value(), 1u);
    mode.Set(2);
    EXPECT_EQ(mode.Value(), 2u);
    UnixSettingIterator it = UnixPlatform::ZIVSettingStore().Find("Client", "_ZIVClient_ArchiveManager_OperatingMode");
    ASSERT_FALSE(it.Ended());
    EXPECT_EQ(it.Current().Value(), "2");
    EXPECT_EQ(it.Current().Date(), date);
    // A setting written this way that had no date still has none.
    ConfigurationString url(cConfigurationClientSetting, "ZIVClient", "UploadManager", "ParentURL", "http://d/");
    EXPECT_EQ(url.Value(), "http://d/");
    url.Set("http://relay:52311/");
    EXPECT_EQ(url.Value(), "http://relay:52311/");
    EXPECT_FALSE(
        UnixPlatform::ZIVSettingStore().Find("Client", "_ZIVClient_UploadManager_ParentURL").Current().HasDate());
    EXPECT_EQ(ConfigurationString(cConfigurationClientSetting, "ZIVClient", "UploadManager", "ParentURL", "x").Value(),
              "http://relay:52311/");
}

TEST_F(Values, ProductValuesLiveUnderTheProductKey) {
    Stored("[Software\\Tavrel\\Product\\Section]\nNumber = 12abc\nBig = 12abc\nText = a%20b\nWide = 99999999999\n");
    EXPECT_EQ(ConfigurationNumber(cConfigurationProductValue, "Product", "Section", "Number", 5).Value(), 12u);
    EXPECT_EQ(ConfigurationNumber64(cConfigurationProductValue1, "Product", "Section", "Big", 5).Value(), 5u);
    EXPECT_EQ(ConfigurationNumber64(cConfigurationProductValue, "Product", "Section", "Wide", 5).Value(),
              99999999999ull);
    EXPECT_EQ(ConfigurationString(cConfigurationProductValue, "Product", "Section", "Text", "").Value(), "a b");
    ConfigurationNumber64 wide(cConfigurationProductValue, "Product", "Section", "New", 0);
    wide.Set(18446744073709551615ull);
    ConfigurationNumber narrow(cConfigurationProductValue1, "Product", "Section", "Narrow", 0);
    narrow.Set(4294967295u);
    std::string file = ReadWholeFile(m_client);
    EXPECT_NE(file.find("New                            = 18446744073709551615\n"), std::string::npos);
    EXPECT_NE(file.find("Narrow                         = 4294967295\n"), std::string::npos);
    // Null parts are empty texts.
    ConfigurationString nulls(cConfigurationProductValue, nullptr, nullptr, "n", "d");
    nulls.Set("v");
    EXPECT_NE(ReadWholeFile(m_client).find("[Software\\Tavrel\\\\]"), std::string::npos);
}

TEST_F(Values, AStoredEmptyTextReplacesTheDefault) {
    Stored(std::string("[") + cChunkSection + "]\nvalue = \"\"\n");
    ConfigurationString text(cConfigurationClientSetting, "ZIVClient", "UploadManager", "ChunkSize", "default");
    EXPECT_TRUE(text.Value().IsEmpty());
}

TEST_F(Values, WritesThatCannotHappenThrowAndKeepTheOldValue) {
    ConfigurationString odd(static_cast<ConfigurationType>(5), "P", "S", "N", "kept");
    EXPECT_EQ(odd.Value(), "kept");
    EXPECT_FALSE(ConfigurationImplementation::The().WriteString(static_cast<ConfigurationType>(5), "P", "S", "N", "x"));
    EXPECT_THROW(odd.Set("x"), ConfigurationStringWriteError);
    EXPECT_EQ(odd.Value(), "kept");
    // Numbers of type 3 are never written.
    ConfigurationNumber reserved(cConfigurationReservedClientSetting, "ZIVClient", "A", "B", 3);
    EXPECT_THROW(reserved.Set(4), ConfigurationNumberWriteError);
    EXPECT_EQ(reserved.Value(), 3u);
    ConfigurationNumber64 reserved64(cConfigurationReservedClientSetting, "ZIVClient", "A", "B", 3);
    EXPECT_THROW(reserved64.Set(4), ConfigurationNumberWriteError);
    // A file that cannot be saved.
    unsetenv("ZIVClientConfigPath");
    ConfigurationNumber chunk(cConfigurationClientSetting, "ZIVClient", "UploadManager", "ChunkSize", 1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(chunk.Set(2), ConfigurationNumberWriteError);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(chunk.Value(), 1u);
    // A part that would break the file's section line is not written either.
    setenv("ZIVClientConfigPath", m_client.c_str(), 1);
    ConfigurationString injected(cConfigurationProductValue, "P]\n[Evil", "S", "N", "");
    EXPECT_THROW(injected.Set("x"), ConfigurationStringWriteError);
    EXPECT_EQ(ReadWholeFile(m_client).find("Evil"), std::string::npos);
}

}  // namespace
