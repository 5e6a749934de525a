// The FIPS mode decision from the client setting and the masthead header,
// the exact log lines of each outcome, and what the engine's record shows
// afterwards. The FIPS switch is OpenSSL's own where it fails anyway
// (Debian ships no FIPS provider) and a fake through the set-up's call table
// where a success is needed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../../MastheadFiles.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/FipsContextState.h"
#include "crypto/trust/encryption/FipsModeDecision.h"
#include "runtime/TestConfigFile.h"
#include "crypto/masthead/NotAMasthead.h"

namespace {

using cryptotest::MastheadProper;

const char* const cSetting = "_ZIVClient_Cryptography_FipsMode";

std::vector<std::string> gLines;
void Capture(const char* line) { gLines.emplace_back(line); }

// A FIPS switch that works, or fails when gSwitchFails is set.
int gFakeFips = 0;
bool gSwitchFails = false;
int FakeFIPSModeSet(int on) {
    if (gSwitchFails && on != gFakeFips) return 0;
    gFakeFips = on;
    return 1;
}
int FakeFIPSMode() { return gFakeFips; }

class FipsModeDecisionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new cryptotest::TestPKI();
        const auto write = [](const std::string& name, const std::optional<std::string>& fips) {
            std::vector<std::pair<std::string, std::string>> fields = {{"x-kestle-site-name", "ActionSite"}};
            if (fips) fields.emplace_back("x-ziv-require-fips-cryptography", *fips);
            testsupport::WriteWholeFile(pki->Path(name), MastheadProper(fields, {{"", "A description."}}));
        };
        write("fips1", "1");
        write("fips0", "0");
        write("fips7", " 7");
        write("noheader", std::nullopt);
        pki->SelfSigned("signer", "/CN=Masthead Signer");
        cryptotest::SignMasthead(*pki, "signedfips1", testsupport::ReadWholeFile(pki->Path("fips1")), "signer", {});
        testsupport::WriteWholeFile(pki->Path("plain"), "Content-Type: text/plain\n\nnot a masthead\n");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        gLines.clear();
        gFakeFips = 0;
        gSwitchFails = false;
        ResetFipsDecisionForTesting();
        ResetEvalFipsContextForTesting();
    }
    void TearDown() override {
        ResetFipsDecisionForTesting();
        ResetEvalFipsContextForTesting();
        InitializeOpenSSL(false);
    }

    void SetSetting(const std::optional<std::string>& value) {
        config.Clear();
        if (value) config.SetSetting(cSetting, *value);
        config.Write();
    }
    static FileLocation Masthead(const std::string& name) { return FileLocation(pki->Path(name).c_str()); }

    static cryptotest::TestPKI* pki;
    testconfig::TestConfigFile config;
};

cryptotest::TestPKI* FipsModeDecisionTest::pki = nullptr;

TEST_F(FipsModeDecisionTest, SettingFirstThenMasthead) {
    const std::string tooLong(31, 'x');
    struct Row {
        std::optional<std::string> setting;
        const char* masthead;
        FipsModeConfiguration expected;
    } rows[] = {
        {"required", "fips0", cFipsRequiredBySetting},
        {"REQUIRED", "noheader", cFipsRequiredBySetting},
        {"ReQuIrEd", "missing", cFipsRequiredBySetting},
        {"none", "fips1", cFipsRefusedBySetting},
        {"NONE", "fips0", cFipsRefusedBySetting},
        {"yes", "fips1", cFipsRequiredByMasthead},
        {"required ", "fips0", cFipsNotRequired},
        {"", "fips1", cFipsRequiredByMasthead},
        {tooLong, "fips1", cFipsRequiredByMasthead},
        {std::nullopt, "fips1", cFipsRequiredByMasthead},
        {std::nullopt, "signedfips1", cFipsRequiredByMasthead},
        {std::nullopt, "fips7", cFipsRequiredByMasthead},
        {std::nullopt, "fips0", cFipsNotRequired},
        {std::nullopt, "noheader", cFipsNotRequired},
        {std::nullopt, "missing", cFipsNotRequired},
        {std::nullopt, ".", cFipsNotRequired},  // a directory is no masthead file
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.setting.value_or("(none)")) + " / " + row.masthead);
        SetSetting(row.setting);
        EXPECT_EQ(ClientFipsModeConfiguration(Masthead(row.masthead)), row.expected);
    }
    SetSetting(std::nullopt);
    EXPECT_THROW(ClientFipsModeConfiguration(Masthead("plain")), NotAMasthead);
    EXPECT_TRUE(MastheadRequiresFIPSCryptography(Masthead("fips1")));
    EXPECT_FALSE(MastheadRequiresFIPSCryptography(Masthead("fips0")));
}

TEST_F(FipsModeDecisionTest, AMastheadOnlyFailureGoesOnOutsideFipsMode) {
    SetSetting(std::nullopt);
    // OpenSSL's own switch: no FIPS provider here, so it fails.
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("fips1"), &Capture));
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "FIPS mode enabled by masthead.");
    const std::string prefix = "Cryptographic module failed to enter optional FIPS mode:";
    EXPECT_EQ(gLines[1].substr(0, prefix.size()), prefix);
    EXPECT_NE(gLines[1].find("(ZIV_FIPS_mode_set_Failed)"), std::string::npos) << gLines[1];
    EXPECT_FALSE(CurrentFIPSMode());

    InspectorFipsData data = {};
    GetEvalFipsData(data);
    EXPECT_EQ(data.fipsModeInForce, 0);
    EXPECT_EQ(data.fipsDecided, 1);
    EXPECT_EQ(std::string(data.fipsText), gLines[1]);
}

TEST_F(FipsModeDecisionTest, ARequiredFailureStopsTheAgent) {
    SetSetting("required");
    EXPECT_FALSE(RefreshFipsModeFromConfiguration(Masthead("fips0"), &Capture));
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "FIPS mode enabled by setting.");
    const std::string prefix = "Cryptographic module failed to initialize required FIPS mode:";
    EXPECT_EQ(gLines[1].substr(0, prefix.size()), prefix);
    InspectorFipsData data = {};
    GetEvalFipsData(data);
    EXPECT_EQ(data.fipsDecided, 1);
    EXPECT_EQ(std::string(data.fipsText), gLines[1]);
}

TEST_F(FipsModeDecisionTest, SuccessfulDecisionsAndTheirRepetition) {
    OpenSSLSetupCallsOverride calls;
    calls.Calls().FIPSModeSet = &FakeFIPSModeSet;
    calls.Calls().FIPSMode = &FakeFIPSMode;

    SetSetting("Required");
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("missing"), &Capture));
    EXPECT_EQ(gLines, (std::vector<std::string>{"FIPS mode enabled by setting.",
                                                "Cryptographic module initialized successfully in FIPS mode."}));
    EXPECT_EQ(gFakeFips, 1);
    InspectorFipsData data = {};
    GetEvalFipsData(data);
    EXPECT_EQ(data.fipsModeInForce, 1);
    EXPECT_EQ(data.fipsDecided, 1);
    EXPECT_STREQ(data.fipsText, "");

    // The same decision again: only the line naming it.
    gLines.clear();
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("missing"), &Capture));
    EXPECT_EQ(gLines, (std::vector<std::string>{"FIPS mode enabled by setting."}));

    // Leaving FIPS mode fails: reported as a failed initialisation.
    gLines.clear();
    gSwitchFails = true;
    SetSetting("none");
    EXPECT_FALSE(RefreshFipsModeFromConfiguration(Masthead("fips1"), &Capture));
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "FIPS mode disabled by setting.");
    const std::string prefix = "Cryptographic module failed to initialize:";
    EXPECT_EQ(gLines[1].substr(0, prefix.size()), prefix);
    GetEvalFipsData(data);
    EXPECT_EQ(data.fipsDecided, 0);

    // Leaving works: the plain success line; a null log function is fine.
    gLines.clear();
    gSwitchFails = false;
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("fips1"), &Capture));
    EXPECT_EQ(gLines, (std::vector<std::string>{"FIPS mode disabled by setting.",
                                                "Cryptographic module initialized successfully."}));
    EXPECT_EQ(gFakeFips, 0);
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("fips1"), nullptr));
}

TEST_F(FipsModeDecisionTest, TheFirstDecisionAlwaysSetsUp) {
    OpenSSLSetupCallsOverride calls;
    calls.Calls().FIPSModeSet = &FakeFIPSModeSet;
    calls.Calls().FIPSMode = &FakeFIPSMode;
    SetSetting(std::nullopt);
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("missing"), &Capture));
    EXPECT_EQ(gLines, (std::vector<std::string>{"FIPS mode disabled by default.",
                                                "Cryptographic module initialized successfully."}));
    gLines.clear();
    EXPECT_TRUE(RefreshFipsModeFromConfiguration(Masthead("noheader"), &Capture));
    EXPECT_EQ(gLines, (std::vector<std::string>{"FIPS mode disabled by default."}));
}

}  // namespace
