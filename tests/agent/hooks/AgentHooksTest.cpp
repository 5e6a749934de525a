// InstallAgentHooks leaves no hook table entry at its default: every entry of
// every table differs from the table's default afterwards, except those the
// table itself declares to be real already (HookTable.h, RealDefaults). The
// tables are found twice, independently: through the registry the template
// fills as each table is instantiated, and by scanning the source tree for
// every table declared with the template, so a table nobody links in or
// registers cannot escape the check.
#include "agent/hooks/AgentHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "foundation/hooks/HookTable.h"
#include "foundation/hooks/HookTableRegistry.h"

namespace {

// The product folders, where tables are declared (tests declare none that
// the agent installs).
constexpr const char* cProductFolders[] = {
    "foundation", "runtime", "formats", "crypto", "transport", "sites",
    "evaluation", "actions", "reporting", "uilink", "agent",
};

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the tables declared in the tree: each header that routes its
// The() through HookTable<Name>. The template's own folder only shows it in
// its usage comment.
std::set<std::string> TablesDeclaredInTree() {
    const std::filesystem::path root = std::filesystem::path(ZIV_TEST_SOURCE_DIR).parent_path();
    const std::string accessor = "return HookTable<";
    std::set<std::string> names;
    for (const char* folder : cProductFolders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
            if (entry.path().parent_path() == root / "foundation" / "hooks") continue;
            const std::string text = ReadWhole(entry.path());
            for (std::size_t at = text.find(accessor); at != std::string::npos; at = text.find(accessor, at + 1)) {
                const std::size_t start = at + accessor.size();
                const std::size_t end = text.find('>', start);
                if (end != std::string::npos) names.insert(text.substr(start, end - start));
            }
        }
    }
    return names;
}

std::set<std::string> RegisteredTables() {
    std::set<std::string> names;
    for (const HookTableRecord& table : HookTableRegistry::Tables()) names.insert(table.Name());
    return names;
}

TEST(AgentHooks, TheTreeDeclaresTablesAndEachIsRegistered) {
    const std::set<std::string> declared = TablesDeclaredInTree();
    const std::set<std::string> registered = RegisteredTables();
    // A scan that found nothing would pass vacuously.
    ASSERT_GE(declared.size(), 10u);
    for (const std::string& name : declared) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registered.count(name))
            << "declared in the tree but never registered: no code linked into the agent reaches it, so "
               "InstallAgentHooks cannot be filling it";
    }
    for (const std::string& name : registered) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(declared.count(name)) << "registered but not found by the tree scan";
    }
}

TEST(AgentHooks, InstallAgentHooksReplacesEveryDefaultEntry) {
    AllHookTablesOverride saved;
    for (const HookTableRecord& table : HookTableRegistry::Tables()) table.restoreDefaults();
    InstallAgentHooks();
    ASSERT_FALSE(HookTableRegistry::Tables().empty());
    for (const HookTableRecord& table : HookTableRegistry::Tables()) {
        SCOPED_TRACE(table.Name());
        ASSERT_GT(table.entryCount, 0u);
        for (std::size_t slot = 0; slot < table.entryCount; ++slot) {
            if (table.slotDefaultIsReal(slot)) continue;
            EXPECT_FALSE(table.slotIsDefault(slot))
                << table.Name() << " entry " << slot << " (0-based, in declaration order) keeps its default";
        }
    }
}

TEST(AgentHooks, OnlyTheDeclaredRealDefaultsAreLeft) {
    // The one entry whose default is the real service today: the download
    // job-slot answer is the client download manager's own.
    AllHookTablesOverride saved;
    for (const HookTableRecord& table : HookTableRegistry::Tables()) table.restoreDefaults();
    InstallAgentHooks();
    std::set<std::string> left;
    for (const HookTableRecord& table : HookTableRegistry::Tables())
        for (std::size_t slot = 0; slot < table.entryCount; ++slot)
            if (table.slotDefaultIsReal(slot)) left.insert(table.Name() + "#" + std::to_string(slot));
    EXPECT_EQ(left, (std::set<std::string>{"DownloadRelayHooks#1"}));
}

}  // namespace
