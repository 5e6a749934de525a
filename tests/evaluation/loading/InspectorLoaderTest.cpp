#include "evaluation/loading/InspectorLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "evaluation/loading/InspectorLibraryList.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;

const std::string cModules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";
const WinVersion cClientVersion(7, 1, 8, 13);

// The event texts of the event file, without their dates.
std::vector<std::string> EventTexts(const std::string& file) {
    std::vector<std::string> texts;
    std::string all = ReadWholeFile(file);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        // "Thu, 05 Mar 2009 13:59:36 -0500: text"
        size_t separator = line.find(": ", 26);
        texts.push_back(separator == std::string::npos ? line : line.substr(separator + 2));
    }
    return texts;
}

std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    const InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = 0; i < list.Count(); ++i) names.emplace_back(list.Get(i).name.CString());
    return names;
}

class Inspectors : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::SetExecutableLocation(FileLocation("/opt/ZIVClient/ZIVClient"));
        StoragePath::SetStorageLocation(FileLocation(m_storage.Path().c_str()));
        StoragePath::SetLibLocation(FileLocation(m_lib.Path().c_str()));
        m_inspectors = m_lib / "Inspectors";
        mkdir(m_inspectors.c_str(), 0755);


        AddApplicationToModuleList();
        InspectorLibraryList::The().Append(nullptr, "libEngine.so", FileLocation((m_lib / "libEngine.so").c_str()));
    }
    void TearDown() override {
        SetLibraryCloserForTesting(nullptr);
        UnloadInspectors();
        InspectorLibraryList::The().TruncateTo(0);
    }
    void Install(const char* module, const char* as = nullptr) {
        std::string target = m_inspectors + "/" + (as ? as : module);
        auto copied = testsupport::RunCommand("cp " + testsupport::ShellQuote(cModules + module) + " " +
                                              testsupport::ShellQuote(target));
        ASSERT_EQ(copied.exitCode, 0);
    }
    std::string Path(const char* name) { return m_inspectors + "/" + name; }

    TempDir m_storage;
    TempDir m_lib;
    std::string m_inspectors;
    std::string m_events = m_storage / "events.txt";
    testsupport::StoragePathOverride m_storagePath;
    testsupport::EMsgOverride m_eventMessages{100, m_events};
};

TEST_F(Inspectors, TheAgentAndTheEngineComeFirst) {
    ASSERT_EQ(InspectorLibraryList::The().Count(), 2u);
    const InspectorLibrary& agent = InspectorLibraryList::The().Get(0);
    EXPECT_EQ(agent.handle, nullptr);
    EXPECT_STREQ(agent.name.CString(), "HostApplication");
    EXPECT_STREQ(agent.location.FullPathName(), "/opt/ZIVClient/ZIVClient");
    WinVersion version = cClientVersion;
    EXPECT_FALSE(LoadInspectors(version)) << "an empty directory";
    EXPECT_TRUE(UnloadInspectors());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"HostApplication", "libEngine.so"}));
}

TEST_F(Inspectors, LoadsTheCompatibleAndSkipsTheRest) {
    Install("libGoodInspector.so");
    Install("libSecondInspector.so");
    Install("libMisnamedInspector.so");
    Install("libDupInspector.so");
    Install("libDupInspector.so", "LIBDUPINSPECTOR.so");
    Install("libOldInspector.so");
    Install("libNotInspector.so");
    Install("libBrokenInspector.so");
    Install("libNoVersionBlock.so");
    Install("libGoodInspector.so", "libGoodInspector.so.txt");
    mkdir(Path("directory.so").c_str(), 0755);

    WinVersion version = cClientVersion;
    bool loaded = false;
    std::string errors = testsupport::StandardErrorOf([&] { loaded = LoadInspectors(version); });
    EXPECT_TRUE(loaded);

    std::vector<std::string> names = ListedNames();
    ASSERT_EQ(names.size(), 5u);
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HostApplication", "libEngine.so", "libDupInspector.so",
                                               "libGoodInspector.so", "libSecondInspector.so"}));
    // Every symbol was resolved: the libraries answer.
    for (uint32_t i = 2; i < InspectorLibraryList::The().Count(); ++i) {
        const InspectorLibrary& library = InspectorLibraryList::The().Get(i);
        SCOPED_TRACE(library.name.CString());
        auto answer = reinterpret_cast<int (*)()>(dlsym(library.handle, "ziv_test_module_answer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), library.name == "libGoodInspector.so" ? 1 : library.name == "libSecondInspector.so" ? 2 : 4);
    }

    // The loader's own text, then a line end.
    EXPECT_NE(errors.find("ziv_symbol_nobody_defines"), std::string::npos) << errors;
    EXPECT_EQ(errors.back(), '\n');

    std::vector<std::string> events = EventTexts(m_events);
    std::vector<std::string> expected = {
        "DebugMessage (Loading Inspector Libraries)",
        "ErrorLoadingInspector (" + Path("libBrokenInspector.so") + ")",
        "IncompatibleInspector. (" + Path("libNoVersionBlock.so") + ")",
        "IncompatibleInspector. (" + Path("libNotInspector.so") + ")",
        "IncompatibleInspector. (" + Path("libOldInspector.so") + ")",
        "DebugMessage (Done Loading Inspector Libraries)",
    };
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), expected.front());
    EXPECT_EQ(events.back(), expected.back());
    std::vector<std::string> middle(events.begin() + 1, events.end() - 1);
    std::vector<std::string> loadedLines;
    std::vector<std::string> otherLines;
    for (const std::string& text : middle) {
        (text.rfind("DebugMessage (", 0) == 0 ? loadedLines : otherLines).push_back(text);
    }
    std::sort(otherLines.begin(), otherLines.end());
    EXPECT_EQ(otherLines, std::vector<std::string>(expected.begin() + 1, expected.end() - 1));
    EXPECT_EQ(loadedLines.size(), 3u) << "one debug event with the full path per library loaded";
    for (const std::string& text : loadedLines) EXPECT_NE(text.find(m_inspectors + "/"), std::string::npos);

    // Loading again finds each module listed already.
    EXPECT_FALSE(LoadInspectors(version));
    EXPECT_EQ(InspectorLibraryList::The().Count(), 5u);

    EXPECT_TRUE(UnloadInspectors());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"HostApplication", "libEngine.so"}));
    // Unloaded, they load again.
    EXPECT_TRUE(LoadInspectors(version));
}

TEST_F(Inspectors, OnlyAgentVersionModulesAreCompatible) {
    Install("libGoodInspector.so");
    Install("libNotInspector.so");
    Stringy name;
    WinVersion version = cClientVersion;
    EXPECT_TRUE(IsCompatibleInspector(FileLocation(Path("libGoodInspector.so").c_str()), name, version));
    EXPECT_STREQ(name.CString(), "libGoodInspector.so");
    WinVersion other(7, 1, 8, 14);
    EXPECT_FALSE(IsCompatibleInspector(FileLocation(Path("libGoodInspector.so").c_str()), name, other));
    WinVersion shortVersion = WinVersionFromString("7.1", 3);
    EXPECT_FALSE(IsCompatibleInspector(FileLocation(Path("libGoodInspector.so").c_str()), name, shortVersion));
    EXPECT_FALSE(IsCompatibleInspector(FileLocation(Path("libNotInspector.so").c_str()), name, version));
    EXPECT_FALSE(IsCompatibleInspector(FileLocation(Path("missing.so").c_str()), name, version));
    EXPECT_FALSE(IsCompatibleInspector(FileLocation(m_inspectors.c_str()), name, version)) << "a directory";
}

int gCloseCalls = 0;
int FailingClose(void* handle) {
    ++gCloseCalls;
    dlclose(handle);
    return -1;
}

TEST_F(Inspectors, AFailedCloseIsReportedAndTheRestStillClose) {
    Install("libGoodInspector.so");
    Install("libSecondInspector.so");
    WinVersion version = cClientVersion;
    ASSERT_TRUE(LoadInspectors(version));
    gCloseCalls = 0;
    SetLibraryCloserForTesting(&FailingClose);
    EXPECT_TRUE(UnloadInspectors());
    EXPECT_EQ(gCloseCalls, 2);
    EXPECT_EQ(InspectorLibraryList::The().Count(), 2u);
    std::vector<std::string> events = EventTexts(m_events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "DebugMessage (dlcose error while unloading inspectors)"), 2);
}

}  // namespace
