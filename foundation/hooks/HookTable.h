// HookTable: the one form of a hook table, the way a lower layer reaches a
// higher one. A table is a plain struct of function pointers and nothing
// else, declared in the lower layer's folder with safe defaults; agent
// start-up fills its entries with the real services above
// (InstallAgentHooks, agent/hooks/AgentHooks.h). This template gives every
// table its process-wide instance (a copy of the defaults until start-up
// changes it), registers it for the start-up completeness check
// (HookTableRegistry.h), and, in a debug build, checks the thread rule the
// table declares. HookOverride<Table> is the one restoring guard for tests.
//
//     struct ReportingHooks {
//         bool (*IsEncryptionCompatible)();
//
//         static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
//         static const ReportingHooks cDefaults;   // defined in the .cpp
//         static ReportingHooks& The() { return HookTable<ReportingHooks>::The(); }
//         static const ReportingHooks& Defaults() { return cDefaults; }
//     };
//
// A table whose default for an entry is already the real service (so the
// agent need not replace it) says so, by member:
//     using RealDefaults = HookEntries<&DownloadRelayHooks::DownloadJobOpen>;
//
// The defaults are constant-initialised (`constinit const Table
// Table::cDefaults = {.Entry = ...}`), so a table reached during static
// initialisation already holds them. Entries are UpperCamel, named for the
// service, and each service has one entry in one table.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/hooks/HookTableRegistry.h"
#include "foundation/hooks/MainThread.h"
#include "foundation/lifetime/ProcessWide.h"

// Which threads may reach a table (its The()). cMainThreadOnly is checked
// on every use in a debug build (no NDEBUG): a use from another thread
// aborts with the table's name. cAnyThread tables are read from several
// threads; their entries are set at start-up before those threads run, and
// each entry says what it may be called from.
enum class HookThreads {
    cMainThreadOnly,
    cAnyThread,
};

// The members of a table whose defaults are the real service.
template <auto... Members>
struct HookEntries {};

namespace hook_table_detail {

using AnyFunctionPointer = void (*)();

// Converts to any function pointer type, and to nothing else: a table
// brace-initialised from as many of these as it has pointer-sized slots holds
// only function pointers.
struct ToFunctionPointer {
    template <typename Function>
        requires std::is_function_v<Function>
    operator Function*() const;
};

template <typename Table, std::size_t... Slots>
constexpr bool InitialisableFromFunctionPointers(std::index_sequence<Slots...>) {
    return requires { Table{((void)Slots, ToFunctionPointer{})...}; };
}

template <typename Table>
struct RealDefaultsOf {
    using Type = HookEntries<>;
};
template <typename Table>
    requires requires { typename Table::RealDefaults; }
struct RealDefaultsOf<Table> {
    using Type = typename Table::RealDefaults;
};

template <typename Table, auto... Members>
bool SlotIsAmong(const Table& table, std::size_t slot, HookEntries<Members...>) {
    const auto* base = reinterpret_cast<const unsigned char*>(&table);
    return ((static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(table.*Members)) - base) ==
             slot * sizeof(AnyFunctionPointer)) ||
            ...);
}

}  // namespace hook_table_detail

// Whether Table is a hook table's struct: an aggregate of function pointers
// only (no other member, no padding), so that its entries can be compared
// slot by slot with its defaults.
template <typename Table>
constexpr bool cHoldsOnlyFunctionPointers =
    std::is_aggregate_v<Table> && std::is_trivially_copyable_v<Table> && std::is_standard_layout_v<Table> &&
    sizeof(Table) % sizeof(hook_table_detail::AnyFunctionPointer) == 0 &&
    hook_table_detail::InitialisableFromFunctionPointers<Table>(
        std::make_index_sequence<sizeof(Table) / sizeof(hook_table_detail::AnyFunctionPointer)>{}) &&
    !hook_table_detail::InitialisableFromFunctionPointers<Table>(
        std::make_index_sequence<sizeof(Table) / sizeof(hook_table_detail::AnyFunctionPointer) + 1>{});

template <typename Table>
class HookTable {
public:
    static constexpr std::size_t cEntryCount = sizeof(Table) / sizeof(hook_table_detail::AnyFunctionPointer);

    // The process-wide table; modifiable by start-up and tests (tests
    // through a HookOverride). A debug build aborts when a main-thread-only
    // table is reached from another thread.
    static Table& The() {
        static_assert(cHoldsOnlyFunctionPointers<Table>,
                      "a hook table holds function pointers only (its thread rule, defaults and accessors are static)");
        static_assert(std::is_same_v<std::remove_cv_t<decltype(Table::cThreads)>, HookThreads>,
                      "a hook table declares which threads reach it (cThreads)");
        static ProcessWide<Table> table{Table::cDefaults};
        (void)cRegistered;
#ifndef NDEBUG
        if constexpr (Table::cThreads == HookThreads::cMainThreadOnly) {
            if (!IsMainThread()) HookTableUsedOffMainThread(typeid(Table));
        }
#endif
        return *table;
    }

    static const Table& Defaults() { return Table::cDefaults; }

    // Whether entry slot (in declaration order) holds its default function.
    static bool SlotIsDefault(std::size_t slot) {
        const std::size_t size = sizeof(hook_table_detail::AnyFunctionPointer);
        const auto* current = reinterpret_cast<const unsigned char*>(&The()) + slot * size;
        const auto* original = reinterpret_cast<const unsigned char*>(&Table::cDefaults) + slot * size;
        return std::memcmp(current, original, size) == 0;
    }

    static bool SlotDefaultIsReal(std::size_t slot) {
        return hook_table_detail::SlotIsAmong(Table::cDefaults, slot,
                                              typename hook_table_detail::RealDefaultsOf<Table>::Type{});
    }

private:
    static void* Instance() { return &The(); }
    static void RestoreDefaults() { The() = Table::cDefaults; }

    static inline const bool cRegistered = HookTableRegistry::Add(HookTableRecord{
        .type = &typeid(Table),
        .entryCount = cEntryCount,
        .size = sizeof(Table),
        .instance = &Instance,
        .restoreDefaults = &RestoreDefaults,
        .slotIsDefault = &SlotIsDefault,
        .slotDefaultIsReal = &SlotDefaultIsReal,
    });
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so entries a test replaced cannot leak into the next test.
template <typename Table>
class HookOverride {
public:
    HookOverride() : m_saved(HookTable<Table>::The()) {}
    ~HookOverride() { HookTable<Table>::The() = m_saved; }
    HookOverride(const HookOverride&) = delete;
    HookOverride& operator=(const HookOverride&) = delete;

    Table& Hooks() { return HookTable<Table>::The(); }

private:
    Table m_saved;
};
