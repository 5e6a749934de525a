// The bounded cache at the message cache's size (1250): hits that only pin
// and release an entry, and a cyclic walk over more items than fit, where
// every access admits one entry and evicts the one released longest ago.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/containers/BoundedCache.h"

namespace {

class Item : private BoundedCacheEntry<Item> {
public:
    using BoundedCacheEntry::IsCached;

private:
    friend class BoundedCache<Item>;
};

// Eviction just takes the item out, as deleting a parsed header does.
struct Items : BoundedCache<Item>::Evictor {
    explicit Items(uint32_t count) : items(count), cache(1250, *this) {}
    bool Evict(Item& item) override {
        cache.Remove(item);
        return true;
    }
    void Use(Item& item) {
        if (!item.IsCached()) cache.Admit([&]() -> Item& { return item; });
        cache.Pin(item);
        cache.Unpin(item);
    }

    std::vector<Item> items;
    BoundedCache<Item> cache;
};

}  // namespace

static void BM_BoundedCacheWalk(benchmark::State& state) {
    Items walk(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        for (Item& item : walk.items) walk.Use(item);
    benchmark::DoNotOptimize(walk.cache.Count());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Within the capacity every access is a hit; past it, every one misses.
BENCHMARK(BM_BoundedCacheWalk)->Arg(1000)->Arg(1500)->Arg(10000);
