#include "foundation/hooks/HookTableRegistry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/lifetime/ProcessWide.h"

namespace {

std::vector<HookTableRecord>& Records() {
    static ProcessWide<std::vector<HookTableRecord>> records;
    return *records;
}

std::string Demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    if (status != 0 || !demangled) return type.name();
    return demangled.get();
}

}  // namespace

std::string HookTableRecord::Name() const { return Demangled(*type); }

void HookTableUsedOffMainThread(const std::type_info& table) {
    std::fprintf(stderr, "hook table %s is main-thread-only but was used from another thread\n",
                 Demangled(table).c_str());
    std::abort();
}

bool HookTableRegistry::Add(const HookTableRecord& record) {
    Records().push_back(record);
    return true;
}

const std::vector<HookTableRecord>& HookTableRegistry::Tables() { return Records(); }

AllHookTablesOverride::AllHookTablesOverride() {
    for (const HookTableRecord& table : Records()) {
        const auto* bytes = static_cast<const unsigned char*>(table.instance());
        m_saved.emplace_back(bytes, bytes + table.size);
    }
}

AllHookTablesOverride::~AllHookTablesOverride() {
    // Tables registered after the guard was made (none in practice: all are
    // added before main) keep what they hold.
    for (std::size_t i = 0; i < m_saved.size(); ++i) {
        std::memcpy(Records()[i].instance(), m_saved[i].data(), m_saved[i].size());
    }
}
