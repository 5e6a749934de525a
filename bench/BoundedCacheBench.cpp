// The bounded cache at the message cache's size (1250): hits that only pin
// and release an entry, and a cyclic walk over more items than fit, where
// every access admits one entry and evicts the one released longest ago.
// The peer on the same walk: the usual standard-library LRU cache (a
// std::list in recency order and a std::unordered_map from key to position).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>
#include <unordered_map>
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

// The same walk through a list-and-map LRU of the same capacity: a hit
// moves the key to the front, a miss evicts the back when full.
struct ListAndMapLRU {
    explicit ListAndMapLRU(uint32_t capacity) : capacity(capacity) {}
    void Use(uint32_t key) {
        auto found = where.find(key);
        if (found != where.end()) {
            order.splice(order.begin(), order, found->second);
            return;
        }
        if (where.size() == capacity) {
            where.erase(order.back());
            order.pop_back();
        }
        order.push_front(key);
        where.emplace(key, order.begin());
    }
    size_t capacity;
    std::list<uint32_t> order;
    std::unordered_map<uint32_t, std::list<uint32_t>::iterator> where;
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

static void BM_ListAndMapLRUWalk(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    ListAndMapLRU lru(1250);
    for (auto _ : state)
        for (uint32_t key = 0; key < count; ++key) lru.Use(key);
    benchmark::DoNotOptimize(lru.where.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ListAndMapLRUWalk)->Arg(1000)->Arg(1500)->Arg(10000);
