// The hook-table template: a table starts as its defaults, the override
// puts back whatever a test changed, the registry sees each table with the
// right entry count and slot comparisons, only structs of function pointers
// qualify, and a debug build stops a main-thread-only table used from
// another thread.
#include "foundation/hooks/HookTable.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "foundation/hooks/HookTableRegistry.h"
#include "foundation/hooks/MainThread.h"

namespace {

// Each default returns its own number, so the result of a call shows which function sits in a
// slot.
int OneDefault() { return 1; }
int TwoDefault(int) { return 2; }
void ThreeDefault() {}
int Replaced() { return 10; }

// A table with three slots, numbered in member order: One is 0, Two is 1, Three is 2. HookTable
// reads the thread rule and the defaults from the static members.
struct SampleHooks {
    int (*One)();
    int (*Two)(int value);
    void (*Three)();

    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const SampleHooks cDefaults;
    // Gives the live table, which callers may change; Defaults() gives the constant one.
    static SampleHooks& The() { return HookTable<SampleHooks>::The(); }
    static const SampleHooks& Defaults() { return cDefaults; }
    using RealDefaults = HookEntries<&SampleHooks::Three>;
};
// constinit forces compile-time initialisation, so hooks used during start-up never see a table
// that is still empty.
constinit const SampleHooks SampleHooks::cDefaults{.One = OneDefault, .Two = TwoDefault, .Three = ThreeDefault};

// Does without Defaults() and RealDefaults, which shows that a table can work without them.
struct SharedHooks {
    int (*One)();

    static constexpr HookThreads cThreads = HookThreads::cAnyThread;
    static const SharedHooks cDefaults;
    static SharedHooks& The() { return HookTable<SharedHooks>::The(); }
};
constinit const SharedHooks SharedHooks::cDefaults{.One = OneDefault};

// What does and does not pass as a table of function pointers.
struct WithFlag {
    int (*One)();
    bool flag;
};
// A data pointer is commonly as big as a function pointer, so this fails by its type, not by its
// size.
struct WithDataPointer {
    int (*One)();
    void* data;
};
struct WithInteger {
    long value;
};
struct Nested {
    SampleHooks inner;
    void (*more)();
};
static_assert(cHoldsOnlyFunctionPointers<SampleHooks>);
// A member struct is accepted as long as it holds nothing but function pointers itself.
static_assert(cHoldsOnlyFunctionPointers<Nested>);
static_assert(!cHoldsOnlyFunctionPointers<WithFlag>);
static_assert(!cHoldsOnlyFunctionPointers<WithDataPointer>);
static_assert(!cHoldsOnlyFunctionPointers<WithInteger>);
static_assert(HookTable<SampleHooks>::cEntryCount == 3);

// Looks a table up by its name as the registry spells it, with the unnamed namespace in front.
// Gives null if no such table is registered.
const HookTableRecord* Record(const std::string& name) {
    for (const HookTableRecord& table : HookTableRegistry::Tables())
        if (table.Name() == "(anonymous namespace)::" + name) return &table;
    return nullptr;
}

TEST(HookTable, StartsAsItsDefaultsAndTheOverridePutsItBack) {
    EXPECT_EQ(SampleHooks::The().One(), 1);
    {
        // The guard saves the table when built and writes it back when destroyed, so guards must
        // nest like scopes.
        HookOverride<SampleHooks> saved;
        saved.Hooks().One = Replaced;
        EXPECT_EQ(SampleHooks::The().One(), 10);
        {
            HookOverride<SampleHooks> inner;
            // Whole tables can be assigned, here to run with the defaults inside an outer
            // override.
            inner.Hooks() = SampleHooks::Defaults();
            EXPECT_EQ(SampleHooks::The().One(), 1);
        }
        EXPECT_EQ(SampleHooks::The().One(), 10) << "the inner guard restores what the outer one set";
    }
    EXPECT_EQ(SampleHooks::The().One(), 1);
}

TEST(HookTable, TheRegistryComparesSlotBySlot) {
    const HookTableRecord* table = Record("SampleHooks");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->entryCount, 3u);
    // Protects the other tests: the live table goes back to its earlier state even if a check
    // below fails.
    HookOverride<SampleHooks> saved;
    for (std::size_t slot = 0; slot < 3; ++slot) EXPECT_TRUE(table->slotIsDefault(slot)) << slot;
    saved.Hooks().One = Replaced;
    // Slots are compared one at a time, so replacing One leaves slot 1 still reported as default.
    EXPECT_FALSE(table->slotIsDefault(0));
    EXPECT_TRUE(table->slotIsDefault(1));
    const struct {
        std::size_t slot;
        bool real;
    } rows[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(table->slotDefaultIsReal(row.slot), row.real);
    }
    // Works through the registry record, without the caller knowing the table's type.
    table->restoreDefaults();
    EXPECT_TRUE(table->slotIsDefault(0));
}

TEST(HookTable, TheAllTablesOverrideRestoresEveryTable) {
    {
        // One guard covers both tables, whichever of them the test changes.
        AllHookTablesOverride saved;
        SampleHooks::The().One = Replaced;
        SharedHooks::The().One = Replaced;
    }
    EXPECT_EQ(SampleHooks::The().One(), 1);
    EXPECT_EQ(SharedHooks::The().One(), 1);
}

TEST(HookTable, MainThreadIsTheThreadWhoseIdIsThePid) {
    EXPECT_TRUE(IsMainThread());
    // Starts as true, so a thread that never wrote its answer would fail the check.
    bool other = true;
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_FALSE(other);
    // In a forked child the forking thread is the child's main thread.
    std::thread([] {
        // After fork the child has a single thread, the one that called it, and that thread's id
        // equals the child's pid.
        const pid_t child = fork();
        // _exit ends the child at once, without running exit handlers or flushing buffers copied
        // from the parent. The answer goes back as the exit status.
        if (child == 0) _exit(IsMainThread() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).join();
}

TEST(HookTable, AnyThreadTablesServeOtherThreads) {
    int answer = 0;
    std::thread([&] { answer = SharedHooks::The().One(); }).join();
    EXPECT_EQ(answer, 1);
}

#ifndef NDEBUG
TEST(HookTableDeathTest, AMainThreadOnlyTableStopsAnotherThread) {
    // This style runs the test binary again for the death check instead of continuing in a plain
    // fork, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check stops the whole process from the second thread, so join() is not expected to
    // return.
    EXPECT_DEATH(std::thread([] { SampleHooks::The().One(); }).join(), "SampleHooks is main-thread-only");
}
#endif

}  // namespace
