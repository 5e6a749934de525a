// BoundedCache against a plain model of the same rules (a vector of members
// in joining order and a deque of idle entries, the most recently released
// first): the input is a run of operations on sixteen entries (admit, pin,
// unpin, remove, a hook that starts or stops keeping an entry, a sweep of
// idle entries), and after each one the cache and the model agree on the
// count, the members, the idle order and every eviction made.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "foundation/containers/BoundedCache.h"

namespace {

constexpr int cEntries = 16;

class Job : private BoundedCacheEntry<Job> {
public:
    using BoundedCacheEntry::IsCached;
    int id = 0;

private:
    friend class BoundedCache<Job>;
};

struct Model {
    uint32_t capacity = 0;
    std::vector<uint32_t> pins = std::vector<uint32_t>(cEntries, 0);
    std::vector<int> members;
    std::deque<int> idle;
    std::vector<bool> keep = std::vector<bool>(cEntries, false);
    std::vector<int> evicted;

    bool Cached(int id) const { return std::find(members.begin(), members.end(), id) != members.end(); }
    void Leave(int id) {
        members.erase(std::remove(members.begin(), members.end(), id), members.end());
        idle.erase(std::remove(idle.begin(), idle.end(), id), idle.end());
    }
    void Admit(int id) {
        if (members.size() >= capacity && !idle.empty()) {
            const int victim = idle.back();
            if (keep[victim]) {
                idle.pop_back();
                idle.push_front(victim);
            } else {
                Leave(victim);
                evicted.push_back(victim);
            }
        }
        members.push_back(id);
        if (pins[id] == 0) idle.push_front(id);
    }
};

// The model and the cache's evictor, which keeps what the model says to keep.
struct World : BoundedCache<Job>::Evictor {
    bool Evict(Job& job) override {
        if (model.keep[job.id]) return false;
        cache->Remove(job);
        evicted.push_back(job.id);
        return true;
    }

    Model model;
    BoundedCache<Job>* cache = nullptr;
    std::vector<int> evicted;
};

void Check(const World& world, const BoundedCache<Job>& cache) {
    const Model& model = world.model;
    if (cache.Count() != model.members.size()) std::abort();
    std::vector<int> members;
    for (Job* job : cache) members.push_back(job->id);
    if (members != model.members) std::abort();
    std::deque<int> idle;
    const_cast<BoundedCache<Job>&>(cache).ForEachIdle([&](Job& job) { idle.push_back(job.id); });
    if (idle != model.idle) std::abort();
    if ((cache.IdleHead() ? cache.IdleHead()->id : -1) != (idle.empty() ? -1 : idle.front())) std::abort();
    if ((cache.IdleTail() ? cache.IdleTail()->id : -1) != (idle.empty() ? -1 : idle.back())) std::abort();
    if (world.evicted != model.evicted) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<Job> jobs(cEntries);
    for (int id = 0; id < cEntries; ++id) jobs[id].id = id;
    World world;
    world.model.capacity = 1 + data[0] % 8;
    BoundedCache<Job> cache(world.model.capacity, world);
    world.cache = &cache;
    Model& model = world.model;
    for (size_t at = 1; at < size; ++at) {
        const int id = data[at] % cEntries;
        Job& job = jobs[id];
        switch ((data[at] / cEntries) % 6) {
        case 0:
            if (model.Cached(id)) break;
            model.Admit(id);
            cache.Admit([&]() -> Job& { return job; });
            break;
        case 1:
            ++model.pins[id];
            model.idle.erase(std::remove(model.idle.begin(), model.idle.end(), id), model.idle.end());
            cache.Pin(job);
            break;
        case 2: {
            bool last = false;
            if (model.pins[id] > 0 && --model.pins[id] == 0) {
                last = true;
                if (model.Cached(id)) model.idle.push_front(id);
            }
            if (cache.Unpin(job) != last) std::abort();
            break;
        }
        case 3:
            model.Leave(id);
            cache.Remove(job);
            break;
        case 4:
            model.keep[id] = !model.keep[id];
            break;
        case 5: {
            // Sweeps out the idle entries in one residue class, as a cache
            // releasing the entries of one file does.
            const std::deque<int> idle = model.idle;
            for (int each : idle)
                if (each % 4 == id % 4) model.Leave(each);
            cache.ForEachIdle([&](Job& visited) {
                if (visited.id % 4 == id % 4) cache.Remove(visited);
            });
            break;
        }
        }
        Check(world, cache);
    }
    return 0;
}
