// HookTableRegistry: every hook table (HookTable.h) that a program uses,
// seen through the type-erased view the start-up completeness check needs:
// how many entries it has, whether an entry still holds its default, and
// which defaults the table declares to be the real service. A table enters
// the list the first time its HookTable<Table> is instantiated in a linked
// object (static initialisation, before main); nobody lists tables by hand.
// Entries are added during static initialisation and read afterwards, so
// reading needs no lock.
#pragma once

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

struct HookTableRecord {
    const std::type_info* type = nullptr;
    std::size_t entryCount = 0;
    std::size_t size = 0;
    // The process-wide table's bytes (a trivially copyable struct of
    // function pointers).
    void* (*instance)() = nullptr;
    // Puts the table's defaults back in every entry.
    void (*restoreDefaults)() = nullptr;
    // Whether entry slot (0 .. entryCount-1, in declaration order) holds the
    // same function as the table's default.
    bool (*slotIsDefault)(std::size_t slot) = nullptr;
    // Whether the table declares slot's default to be the real service
    // (HookTable.h, RealDefaults), so an installer may leave it.
    bool (*slotDefaultIsReal)(std::size_t slot) = nullptr;

    // The table's C++ name ("EvaluationHooks").
    std::string Name() const;
};

// Writes that the table is main-thread-only but was reached from another
// thread, with its name, and aborts: the debug build's check (HookTable.h).
[[noreturn]] void HookTableUsedOffMainThread(const std::type_info& table);

class HookTableRegistry {
public:
    // Adds the table's record; returns true (so it can initialise a flag).
    static bool Add(const HookTableRecord& record);
    // Every table added so far, in no particular order.
    static const std::vector<HookTableRecord>& Tables();
};

// Scope guard for tests: remembers every registered table and puts them all
// back when it goes, so a test that runs the agent's installers
// (InstallAgentHooks) cannot leak the real wiring into the next test.
class AllHookTablesOverride {
public:
    AllHookTablesOverride();
    ~AllHookTablesOverride();
    AllHookTablesOverride(const AllHookTablesOverride&) = delete;
    AllHookTablesOverride& operator=(const AllHookTablesOverride&) = delete;

private:
    std::vector<std::vector<unsigned char>> m_saved;
};
