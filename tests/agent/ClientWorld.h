// ClientWorld: a storage root, a library directory holding the built engine
// and a configuration file naming both, for tests that run the agent's main
// routine. ClientMain runs in a forked child (a stop request and the
// process-wide managers last for the process); the child writes the reason
// text to a file and ends with the stop reason as its status. The test then
// reads the client log and the files the run left. Single-threaded.
#pragma once

#include <dirent.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "agent/ClientMain.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace clienttest {

inline const std::string cModules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";
// The program entry sets the executable's location before ClientMain runs.
// The test relay's action site "ActionSite" at one version with one file.
inline testsupport::RelaySite OneVersionActionSite() {
    testsupport::RelaySite action;
    action.name = "ActionSite";
    action.kind = "action";
    action.path = "actionsite";
    action.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", "content\n"}}, ""}};
    return action;
}

inline const std::string cClientProgram = std::string(ZIV_TEST_BINARY_DIR) + "/../ZIVClient";

class ClientWorld {
public:
    ClientWorld() {
        testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(Store()) + " " +
                                testsupport::ShellQuote(Lib() + "/Inspectors"));
        testsupport::RunCommand("cp " + testsupport::ShellQuote(testsupport::BuiltEngine()) + " " +
                                testsupport::ShellQuote(Lib() + "/libEngine.so"));
        // FIPS stays off without reading the masthead, so that a start-up
        // with a masthead that is no masthead gets as far as the sites.
        settings["_ZIVClient_Cryptography_FipsMode"] = "none";
        settings["_ZIVClient_EMsg_Detail"] = "10";
        settings["_ZIVClient_EMsg_File"] = m_dir / "events.txt";
    }

    std::string Store() const { return m_dir / "store"; }
    std::string Lib() const { return m_dir / "lib"; }
    std::string Data() const { return Store() + "/__ZIVData"; }
    std::string Path(const std::string& name) const { return m_dir / name; }

    // Writes the configuration with the settings and global options below,
    // replacing what earlier runs stored.
    void Configure() {
        m_configured = true;
        m_config.Clear();
        m_config.SetGlobalOption("StoragePath", Store());
        m_config.SetGlobalOption("LibPath", Lib());
        for (const auto& [name, value] : globals) m_config.SetGlobalOption(name, value);
        for (const auto& [key, value] : settings) m_config.SetSetting(key, value);
        m_config.Write();
    }

    // Runs ClientMain in a child with the masthead at mastheadPath; before
    // it, arrange runs in the child. The stop reason, and the reason text.
    // The first run writes the configuration; later ones keep what the
    // agent stored (its computer id, counters and relay).
    int Run(const std::string& mastheadPath, std::string& reasonText,
            const std::function<void()>& arrange = [] {}) {
        if (!m_configured) Configure();
        const std::string textFile = m_dir / "reason.txt";
        std::remove(textFile.c_str());
        const int status = testsupport::RunInChild([&] {
            testsupport::ActionMastheadPathOverride masthead(mastheadPath);
            // Start-up makes the compliance interface's folders: inside the world.
            ClientComplianceLocationsOverride complianceFolders(Path("RequestDir").c_str(), Path("ResponseDir").c_str());
            StoragePath::SetExecutableLocation(FileLocation(cClientProgram.c_str()));
            arrange();
            Stringy text;
            const StopReason reason = ClientMain(nullptr, text);
            testsupport::WriteWholeFile(textFile, text.CString());
            return static_cast<int>(reason);
        });
        reasonText = testsupport::PathExists(textFile) ? testsupport::ReadWholeFile(textFile) : "";
        return status;
    }

    // Every day log of the storage tree.
    std::string LogText() const {
        const std::string logs = Data() + "/__Global/Logs";
        std::string text;
        DIR* directory = opendir(logs.c_str());
        if (!directory) return text;
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".log") text += testsupport::ReadWholeFile(logs + "/" + name);
        }
        closedir(directory);
        return text;
    }
    bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }
    std::string Events() const {
        return testsupport::PathExists(m_dir / "events.txt") ? testsupport::ReadWholeFile(m_dir / "events.txt") : "";
    }

    std::map<std::string, std::string> settings;
    std::map<std::string, std::string> globals;

    const testconfig::TestConfigFile& Config() const { return m_config; }

private:
    testsupport::TempDir m_dir;
    testconfig::TestConfigFile m_config;
    bool m_configured = false;
};

}  // namespace clienttest
