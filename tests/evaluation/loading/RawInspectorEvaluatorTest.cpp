// Binding the engine library: the sixteen entry points, the version-block
// checks of start-up with their stop reasons, and the calls the agent makes,
// as the recording engine variant logs them.
#include "evaluation/loading/RawInspectorEvaluator.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "evaluation/loading/InspectorLibraryList.h"
#include "runtime/control/ControlManager.h"
#include "evaluation/loading/InspectorLoader.h"
#include "runtime/storage/StoragePath.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::BuiltEngine;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

const WinVersion cClientVersion(7, 1, 8, 13);

void Copy(const std::string& from, const std::string& to) {
    ASSERT_EQ(
        testsupport::RunCommand("cp " + testsupport::ShellQuote(from) + " " + testsupport::ShellQuote(to)).exitCode, 0);
}

class EngineLoading : public testing::Test {
protected:
    void SetUp() override {
        R::ForgetForTesting();
        InspectorLibraryList::The().TruncateTo(0);
        StoragePath::SetExecutableLocation(FileLocation("/opt/ZIVClient/ZIVClient"));
        StoragePath::SetStorageLocation(FileLocation(m_storage.Path().c_str()));
        StoragePath::SetLibLocation(FileLocation(m_lib.Path().c_str()));
        AddApplicationToModuleList();
    }
    void TearDown() override {
        SetLibraryCloserForTesting(nullptr);
        unsetenv("ZIV_ENGINE_RECORD");
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < InspectorLibraryList::The().Count(); ++i) {
            names.emplace_back(InspectorLibraryList::The().Get(i).name.CString());
        }
        return names;
    }

    TempDir m_storage;
    TempDir m_lib;
    testsupport::StoragePathOverride m_storagePath;
};

TEST_F(EngineLoading, BindsTheSixteenEntryPointsAndAppendsTheEngine) {
    std::string path = BuiltEngine();
    ASSERT_TRUE(R::LoadEngine(FileLocation(path.c_str()), "libEngine.so"));
    EXPECT_TRUE(R::IsBound());
    const void* pointers[] = {
        reinterpret_cast<const void*>(R::Create_New_Inspector_Expression),
        reinterpret_cast<const void*>(R::Delete_Inspector_Expression),
        reinterpret_cast<const void*>(R::Add_Text_To_Inspector_Expression),
        reinterpret_cast<const void*>(R::End_Text_Of_Inspector_Expression),
        reinterpret_cast<const void*>(R::Coerce_Inspector_Expression),
        reinterpret_cast<const void*>(R::First_Value_Of_Inspector_Expression),
        reinterpret_cast<const void*>(R::Next_Value_Of_Inspector_Expression),
        reinterpret_cast<const void*>(R::First_Value_Of_Inspector_Expression_With_Fingerprint),
        reinterpret_cast<const void*>(R::Next_Value_Of_Inspector_Expression_With_Fingerprint),
        reinterpret_cast<const void*>(R::Inspector_Expression_Seems_Unchanged),
        reinterpret_cast<const void*>(R::Reset_Inspector_Expression),
        reinterpret_cast<const void*>(R::Clear_Inspector_Caches),
        reinterpret_cast<const void*>(R::Is_Inspector_Expression_Plural),
        reinterpret_cast<const void*>(R::Is_Inspector_Expression_Singular),
        reinterpret_cast<const void*>(R::Precoercion_Type_Name_Of_Inspector_Expression),
        reinterpret_cast<const void*>(R::Fingerprint_Seems_Unchanged),
    };
    const InspectorLibrary& engine = InspectorLibraryList::The().Get(1);
    for (uint32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(cInspectorEntryPointNames[i]);
        EXPECT_EQ(pointers[i], dlsym(engine.handle, cInspectorEntryPointNames[i]));
        EXPECT_NE(pointers[i], nullptr);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"HostApplication", "libEngine.so"}));
    EXPECT_STREQ(engine.location.FullPathName(), path.c_str());
}

std::vector<void*> gEngineCloses;
int CountingClose(void* handle) {
    gEngineCloses.push_back(handle);
    return dlclose(handle);
}

TEST_F(EngineLoading, AnEngineWithoutOneEntryPointIsRefusedAndClosed) {
    std::string path = BuiltEngine("missing-entry");
    ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "not loaded before";
    gEngineCloses.clear();
    R::SetCloserForTesting(&CountingClose);
    EXPECT_FALSE(R::LoadEngine(FileLocation(path.c_str()), "libEngine.so"));
    R::SetCloserForTesting(nullptr);
    ASSERT_EQ(gEngineCloses.size(), 1u);
    EXPECT_NE(gEngineCloses[0], nullptr);
    EXPECT_FALSE(R::IsBound());
    EXPECT_EQ(R::Is_Inspector_Expression_Singular, nullptr);
    EXPECT_NE(R::Create_New_Inspector_Expression, nullptr) << "the pointers keep what the lookups gave";
    EXPECT_EQ(Names(), std::vector<std::string>{"HostApplication"});
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was closed";
}

TEST_F(EngineLoading, ALibraryTheLoaderRefusesIsReportedOnStandardError) {
    std::string path = m_lib / "libEngine.so";
    testsupport::WriteWholeFile(path, std::string("\x7f" "ELF not really", 15) + std::string(200, 'x'));
    bool loaded = true;
    std::string errors =
        testsupport::StandardErrorOf([&] { loaded = R::LoadEngine(FileLocation(path.c_str()), "x"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(errors.rfind("dlopen error: '", 0), 0u) << errors;
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    EXPECT_EQ(errors.substr(errors.size() - 2), "'\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"HostApplication"});
}

struct BindRow {
    const char* what;
    std::string engine;  // the file to install as libEngine.so, or "" for none
    int stopReason;      // 0: bound
};

TEST_F(EngineLoading, StartUpChecksTheEngineBeforeItBindsIt) {
    std::string garbage = m_storage / "garbage";
    testsupport::WriteWholeFile(garbage, std::string(4096, 'g'));
    const BindRow rows[] = {
        {"the built engine", BuiltEngine(), 0},
        {"no engine", "", 18},
        {"another FileVersion", BuiltEngine("wrong-version"), 19},
        {"another ModuleName", BuiltEngine("wrong-name"), 19},
        {"an entry point missing", BuiltEngine("missing-entry"), 19},
        {"no version block", garbage, 19},
    };
    for (const BindRow& row : rows) {
        SCOPED_TRACE(row.what);
        unlink((m_lib / "libEngine.so").c_str());
        if (!row.engine.empty()) Copy(row.engine, m_lib / "libEngine.so");
        // Each start-up in a process of its own: the first stop reason stays.
        int result = testsupport::RunInChild([&] {
            bool bound = R::BindEngine(cClientVersion);
            int reason = static_cast<int>(ControlManager::The().GetStopReason());
            if (bound != (reason == 0)) return 99;
            if (bound && InspectorLibraryList::The().Count() != 2) return 98;
            if (!bound && InspectorLibraryList::The().Count() != 1) return 97;
            return reason;
        });
        EXPECT_EQ(result, row.stopReason);
    }
}

// Reads back the recording engine's log.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = ReadWholeFile(path);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST_F(EngineLoading, TheRecordingEngineSeesTheGuardCallingOrder) {
    std::string log = m_storage / "calls.log";
    setenv("ZIV_ENGINE_RECORD", log.c_str(), 1);
    ASSERT_TRUE(R::LoadEngine(FileLocation(BuiltEngine("recording").c_str()), "libEngine.so"));
    testsupport::EngineTestContext context;

    // A boolean guard: create; reset; pieces; end; coerce; values with
    // fingerprint until null; seems unchanged; delete.
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&context);
    R::Reset_Inspector_Expression(handle);
    R::Add_Text_To_Inspector_Expression(handle, "(", 1);
    R::Add_Text_To_Inspector_Expression(handle, "1 = 1", 5);
    R::Add_Text_To_Inspector_Expression(handle, ")", 1);
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "boolean", "boolean");
    InspectionFingerprint fingerprint = {};
    const void* value = R::First_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(value), 1);
    EXPECT_EQ(R::Next_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint), nullptr);
    EXPECT_TRUE(R::Inspector_Expression_Seems_Unchanged(handle, fingerprint));
    EXPECT_TRUE(R::Fingerprint_Seems_Unchanged(&fingerprint, &context));
    R::Delete_Inspector_Expression(handle);

    std::string words = "{" + std::to_string(fingerprint.words[0]) + "," + std::to_string(fingerprint.words[1]) +
                        "," + std::to_string(fingerprint.words[2]) + "," + std::to_string(fingerprint.words[3]) + "}";
    std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 12u) << ReadWholeFile(log);
    EXPECT_EQ(lines[0], "Create_New_Inspector_Expression(context) -> h1");
    EXPECT_EQ(lines[1], "Reset_Inspector_Expression(h1)");
    EXPECT_EQ(lines[2], "Add_Text_To_Inspector_Expression(h1, \"(\", 1)");
    EXPECT_EQ(lines[3], "Add_Text_To_Inspector_Expression(h1, \"1 = 1\", 5)");
    EXPECT_EQ(lines[4], "Add_Text_To_Inspector_Expression(h1, \")\", 1)");
    EXPECT_EQ(lines[5], "End_Text_Of_Inspector_Expression(h1)");
    EXPECT_EQ(lines[6], "Coerce_Inspector_Expression(h1, \"boolean\", \"boolean\")");
    EXPECT_EQ(lines[7], "First_Value_Of_Inspector_Expression_With_Fingerprint(h1, {0,0,0,0})");
    EXPECT_EQ(lines[8].rfind("Next_Value_Of_Inspector_Expression_With_Fingerprint(h1, {", 0), 0u);
    EXPECT_EQ(lines[9], "Inspector_Expression_Seems_Unchanged(h1, " + words + ")");
    EXPECT_EQ(lines[10], "Fingerprint_Seems_Unchanged(" + words + ", context)");
    EXPECT_EQ(lines[11], "Delete_Inspector_Expression(h1)");
}

std::vector<void*> gClosed;
int RecordingClose(void* handle) {
    gClosed.push_back(handle);
    return dlclose(handle);
}

TEST_F(EngineLoading, InspectorsFollowTheEngineAndGoAfterItDroppedItsCaches) {
    std::string log = m_storage / "calls.log";
    setenv("ZIV_ENGINE_RECORD", log.c_str(), 1);
    ASSERT_TRUE(R::LoadEngine(FileLocation(BuiltEngine("recording").c_str()), "libEngine.so"));
    std::string inspectors = m_lib / "Inspectors";
    ASSERT_EQ(mkdir(inspectors.c_str(), 0755), 0);
    const std::string modules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";
    Copy(modules + "libGoodInspector.so", inspectors + "/libGoodInspector.so");
    Copy(modules + "libSecondInspector.so", inspectors + "/libSecondInspector.so");
    Copy(modules + "libNotInspector.so", inspectors + "/libNotInspector.so");
    WinVersion version = cClientVersion;
    testsupport::EMsgOverride events(0, m_storage / "events.txt");
    ASSERT_TRUE(LoadInspectors(version));

    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "HostApplication");
    EXPECT_EQ(names[1], "libEngine.so");
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(names[2], "libGoodInspector.so");
    EXPECT_EQ(names[3], "libSecondInspector.so");
    std::vector<void*> expected = {InspectorLibraryList::The().Get(3).handle,
                                   InspectorLibraryList::The().Get(2).handle};

    testsupport::WriteWholeFile(log, "");
    gClosed.clear();
    SetLibraryCloserForTesting(&RecordingClose);
    EXPECT_TRUE(UnloadInspectors());
    EXPECT_EQ(gClosed, expected) << "from the last entry down to index 2";
    EXPECT_EQ(Lines(log), std::vector<std::string>{"Clear_Inspector_Caches(null)"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"HostApplication", "libEngine.so"}));
}

}  // namespace
