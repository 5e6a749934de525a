#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

// Readers, writers and reloads from several threads at once: every
// operation holds the one configuration lock, so each thread's own writes
// all land and every read sees a whole value.
TEST(ConfigurationThreads, ReadsWritesAndReloadsFromManyThreads) {
    TempDir dir;
    std::string client = dir / "client.ini";
    WriteWholeFile(client, "[s]\nshared = 0\n");
    testconfig::ClientFileOverride clientFile(client);

    constexpr int cThreads = 4;
    constexpr int cWrites = 15;
    std::vector<std::thread> threads;
    std::vector<int> failures(cThreads, 0);
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::string name = "_T" + std::to_string(t);
            for (int i = 0; i < cWrites; ++i) {
                if (!SetSettingValueNumeric(name.c_str(), static_cast<uint32_t>(i))) ++failures[t];
                uint32_t value = 0;
                GetSettingValueNumeric(name.c_str(), value, 0, 1000, 999);
                if (value != static_cast<uint32_t>(i)) ++failures[t];
                AccessLocker locker(ConfigurationLock());
                const char* shared = nullptr;
                if (!GetRegString(0, "s", "shared", shared) || std::string(shared).empty()) ++failures[t];
                if (t == 0) ReparseConfigFile();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < cThreads; ++t) EXPECT_EQ(failures[t], 0) << t;

    ResetConfigurationForTesting();
    for (int t = 0; t < cThreads; ++t) {
        uint32_t value = 0;
        std::string name = "_T" + std::to_string(t);
        EXPECT_TRUE(GetSettingValueNumeric(name.c_str(), value, 0, 1000, 999));
        EXPECT_EQ(value, static_cast<uint32_t>(cWrites - 1));
    }
}

}  // namespace
