// The set-up the file- and process-command tests share: a command object of
// site "S" whose folder exists in a temporary storage root, the built engine
// for the substitutions, and the running action's handling of a line (a
// thread the line starts is waited for, let go and finished by CleanUp).
// Also the reader of what tests/actions/script/ChildRecorder.cpp records.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/script/ActionShellCommand.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/PortableThread.h"
#include "sites/Site.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace filecommands {

using testsupport::ClientLogEntries;
using testsupport::ClientLogHas;

// The recorder program the build puts beside the test programs.
inline std::string ChildRecorderPath() { return std::string(ZIV_TEST_BINARY_DIR) + "/children/ChildRecorder"; }

// What one run of the recorder wrote.
struct ChildRecord {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<int> descriptors;
    std::string blocked;  // the hex mask of "SigBlk:"
    std::string ignored;  // the hex mask of "SigIgn:"

    bool HasEnvironmentName(const std::string& name) const {
        for (const std::string& entry : environment)
            if (entry.rfind(name + "=", 0) == 0) return true;
        return false;
    }
    std::string EnvironmentValue(const std::string& name) const {
        for (const std::string& entry : environment)
            if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
        return {};
    }
};

inline ChildRecord ReadChildRecord(const std::string& path) {
    ChildRecord record;
    const std::string text = testsupport::ReadWholeFile(path);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string kind = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (kind == "arg") record.arguments.push_back(value);
        if (kind == "env") record.environment.push_back(value);
        if (kind == "fd") record.descriptors.push_back(std::stoi(value));
        if (kind == "SigBlk:") record.blocked = value;
        if (kind == "SigIgn:") record.ignored = value;
    }
    return record;
}

// Waits for a file a child writes by renaming it into place; false after 20 s.
inline bool AwaitFile(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class FileCommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        AdviceListReceiver::context = &m_context;
        std::filesystem::create_directories(m_siteFolder.CString());
        m_command = NewCommand();
    }
    void TearDown() override { AdviceListReceiver::context = nullptr; }

    std::unique_ptr<ActionShellCommand> NewCommand() {
        auto command =
            std::make_unique<ActionShellCommand>(42, 0, &m_site, 123, m_configuration, m_parameters, m_downloads);
        command->SetSiteFolderPath(&m_siteFolder);
        return command;
    }

    // Reads the first line of text and runs it as the running action does;
    // what follows the line is left in m_rest. started tells whether the
    // line started a thread.
    bool RunLine(const std::string& text, bool* started = nullptr) {
        m_text = text;
        m_rest = ConstData(m_text);
        EXPECT_TRUE(m_command->GetCommand(m_rest));
        PortableThread* thread = nullptr;
        if (started) *started = false;
        if (!Execute(thread)) return false;
        if (!thread) return true;
        if (started) *started = true;
        return FinishThread(thread);
    }
    bool Execute(PortableThread*& thread) {
        bool paused = false;
        uint32_t seconds = 0;
        bool force = false;
        ActionShellCommand::ExecuteContext context{thread, paused, seconds, force, false, m_rest, m_lines};
        return m_command->Execute(context);
    }
    // Waits for the thread, lets it go and finishes the command.
    bool FinishThread(PortableThread* thread) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!thread->Completed()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the command's thread did not finish";
                thread->Abandon();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread->Abandon();
        return m_command->CleanUp();
    }

    std::string SiteFile(const std::string& name) const { return std::string(m_siteFolder.CString()) + "/" + name; }
    std::string DownloadFolder() const {
        return StoragePath::SiteDownloadLocation(FileLocation(m_siteFolder.CString())).FullPathName();
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    testsupport::EngineTestContext m_context;
    Site m_site{"S", "http://relay.example/s"};
    Stringy m_siteFolder{StoragePath::SiteAdviceLocation("S").FullPathName()};
    DownloadConfiguration m_configuration;
    ActionParameterTable m_parameters;
    DownloadList m_downloads;
    std::unique_ptr<ActionShellCommand> m_command;
    std::string m_text;
    ConstData m_rest;
    uint32_t m_lines = 0;
};

}  // namespace filecommands
