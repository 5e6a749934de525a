// What the benchmarks of the client's runtime share: a scratch storage tree
// under /tmp with an empty configuration file, made the client's storage
// location and configuration for the benchmark's lifetime, and removed with
// the log, storage and configuration state reset after it. One benchmark,
// one thread at a time.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

class ScratchStorage {
public:
    // prefix names the directory: "/tmp/<prefix>" and six random characters.
    explicit ScratchStorage(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "XXXXXX";
        if (mkdtemp(pattern.data())) m_directory = pattern;
        std::ofstream(m_directory + "/client.ini").flush();
        setenv("ZIVClientConfigPath", (m_directory + "/client.ini").c_str(), 1);
        ResetConfigurationForTesting();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(m_directory.c_str()));
        Log::ResetForTesting();
    }
    ~ScratchStorage() {
        Log::ResetForTesting();
        StoragePath::Reset();
        ResetConfigurationForTesting();
        unsetenv("ZIVClientConfigPath");
        std::string command = "rm -rf '" + m_directory + "'";
        if (system(command.c_str()) != 0) return;
    }
    ScratchStorage(const ScratchStorage&) = delete;
    ScratchStorage& operator=(const ScratchStorage&) = delete;

    // Whether the directory was made; without it the benchmark must skip.
    bool Ok() const { return !m_directory.empty(); }
    const std::string& Directory() const { return m_directory; }

private:
    std::string m_directory;
};
