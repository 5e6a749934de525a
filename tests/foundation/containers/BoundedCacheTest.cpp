/*
 * Drives a bounded cache of jobs through admissions, pins, releases and removals, then checks what
 * was evicted, what is still idle and in which order, and how many entries are counted. The
 * fixture owns ten jobs, the eviction hook and the cache. Admit hands the cache a callback that
 * names a job; when the cache is full it first offers an idle entry to the hook, which takes it
 * out through its pointer back to the cache. Each test must call Cache() before it admits
 * anything, because that call makes the cache and sets the pointer.
 */
#include "foundation/containers/BoundedCache.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Private inheritance hides the cache's bookkeeping from other code. The using declarations open
// three queries again, and the friend declaration lets the cache convert a Job to its base.
class Job : private BoundedCacheEntry<Job> {
public:
    explicit Job(int i) : id(i) {}
    using BoundedCacheEntry::IsCached;
    using BoundedCacheEntry::IsIdle;
    using BoundedCacheEntry::Pins;
    // Equals the job's index in m_jobs, so Admit(id) and m_jobs[id] mean the same job.
    const int id;

private:
    friend class BoundedCache<Job>;
};

// The eviction hook under test: it records the ids it evicted in order,
// keeps the ids in keep (a write that fails) and throws on throwOn.
class Evictions : public BoundedCache<Job>::Evictor {
public:
    // The throw and the refusal both come before Remove, so neither path changes the cache from
    // here. On success the hook itself has taken the entry out by the time it returns true.
    bool Evict(Job& job) override {
        if (job.id == throwOn) throw std::runtime_error("evict");
        if (keep.count(job.id)) return false;
        cache->Remove(job);
        evicted.push_back(job.id);
        return true;
    }

    // Not owned; null until Cache() sets it.
    BoundedCache<Job>* cache = nullptr;
    std::vector<int> evicted;
    std::set<int> keep;
    // Job ids run from 0 to 9, so -1 matches none and the hook does not throw unless a test asks
    // for it.
    int throwOn = -1;
};

class BoundedCacheTest : public testing::Test {
protected:
    void SetUp() override { FreshJobs(); }

    // A cache of the given capacity over jobs 0..9.
    BoundedCache<Job>& Cache(uint32_t capacity) {
        // The assignment destroys the previous cache, if there was one, so the hook's pointer must
        // be set again right after it.
        m_cache = std::make_unique<BoundedCache<Job>>(capacity, m_hook);
        m_hook.cache = m_cache.get();
        return *m_cache;
    }
    void FreshJobs() {
        m_jobs.clear();
        for (int id = 0; id < 10; ++id) m_jobs.emplace_back(id);
    }
    Job& Admit(int id) {
        // The cache calls this only once it has made room, so an eviction that throws leaves the
        // job untouched.
        return m_cache->Admit([&]() -> Job& { return m_jobs[id]; });
    }
    // The idle entries, most recently released first.
    std::vector<int> IdleOrder() {
        std::vector<int> ids;
        m_cache->ForEachIdle([&](Job& job) { ids.push_back(job.id); });
        return ids;
    }

    // A deque does not move its elements on emplace_back, so job addresses held by the cache and
    // the tests stay good until FreshJobs clears it.
    std::deque<Job> m_jobs;
    Evictions m_hook;
    // Declared last and so destroyed first, while the jobs and the hook it refers to still exist.
    std::unique_ptr<BoundedCache<Job>> m_cache;
};

// A step: admit an idle entry, admit a pinned one, pin, unpin, remove.
struct Step {
    char operation;
    int job;
};

// What a script must leave behind: evicted in order of eviction, idle with the newest release
// first, and count with pinned entries included.
struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> evicted;
    std::vector<int> idle;
    uint32_t count;
};

TEST_F(BoundedCacheTest, EvictsTheEntryReleasedLongestAgo) {
    // In the release order row the jobs are released as 2, 0, 1, so the idle order is 1, 0, 2.
    // Admitting 3 evicts 2 from the old end and leaves 3, 1, 0. In the last row job 0 is still
    // pinned when it joins again, so the cache holds one entry and none is idle.
    const Row rows[] = {
        {"below capacity nothing goes", {{'I', 0}, {'I', 1}, {'I', 2}}, {}, {2, 1, 0}, 3},
        {"at capacity the oldest idle goes", {{'I', 0}, {'I', 1}, {'I', 2}, {'I', 3}}, {0}, {3, 2, 1}, 3},
        {"release order, not admission order",
         {{'P', 0}, {'P', 1}, {'P', 2}, {'U', 2}, {'U', 0}, {'U', 1}, {'I', 3}},
         {2},
         {3, 1, 0},
         3},
        {"pinning again and releasing makes it the newest",
         {{'I', 0}, {'I', 1}, {'I', 2}, {'p', 0}, {'U', 0}, {'I', 3}},
         {1},
         {3, 0, 2},
         3},
        {"a pinned entry is passed over",
         {{'P', 0}, {'I', 1}, {'I', 2}, {'I', 3}, {'I', 4}},
         {1, 2},
         {4, 3},
         3},
        {"one eviction for each admission", {{'I', 0}, {'I', 1}, {'I', 2}, {'I', 3}, {'I', 4}, {'I', 5}}, {0, 1, 2}, {5, 4, 3}, 3},
        {"a removed entry frees its place",
         {{'I', 0}, {'I', 1}, {'I', 2}, {'R', 1}, {'I', 3}},
         {},
         {3, 2, 0},
         3},
        {"an entry removed under its users keeps them and rejoins pinned",
         {{'P', 0}, {'R', 0}, {'P', 0}},
         {},
         {},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_hook.evicted.clear();
        // Comes before FreshJobs, so the last row's cache is gone before the jobs it held are
        // destroyed.
        BoundedCache<Job>& cache = Cache(3);
        FreshJobs();
        for (const Step& step : row.steps) {
            Job& job = m_jobs[step.job];
            switch (step.operation) {
            case 'I': Admit(step.job); break;
            case 'P':
                // A second 'P' on a cached job just adds a user; after 'R' the job has to be
                // admitted again.
                if (!job.IsCached()) Admit(step.job);
                cache.Pin(job);
                break;
            case 'p': cache.Pin(job); break;
            case 'U': cache.Unpin(job); break;
            case 'R': cache.Remove(job); break;
            }
        }
        EXPECT_EQ(m_hook.evicted, row.evicted);
        EXPECT_EQ(IdleOrder(), row.idle);
        EXPECT_EQ(cache.Count(), row.count);
    }
}

TEST_F(BoundedCacheTest, APinnedEntryIsNeverEvicted) {
    BoundedCache<Job>& cache = Cache(2);
    cache.Pin(Admit(0));
    // Job 0 holds one of the two places, so each admission from 2 on evicts the job admitted just
    // before it: 2 evicts 1, and so on until 9 evicts 8.
    for (int id = 1; id < 10; ++id) Admit(id);
    EXPECT_TRUE(m_jobs[0].IsCached());
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cache.Count(), 2u);
    // Released, it is the newest idle entry and outlives the older one.
    cache.Unpin(m_jobs[0]);
    EXPECT_EQ(cache.IdleHead(), &m_jobs[0]);
    EXPECT_EQ(cache.IdleTail(), &m_jobs[9]);
}

TEST_F(BoundedCacheTest, GrowsPastCapacityWhenAllArePinnedAndComesBackAsTheyGo) {
    BoundedCache<Job>& cache = Cache(2);
    // The third and fourth admissions find no idle entry to evict, so the cache grows to 4 instead
    // of refusing them.
    for (int id = 0; id < 4; ++id) cache.Pin(Admit(id));
    EXPECT_EQ(cache.Count(), 4u);
    EXPECT_TRUE(m_hook.evicted.empty());
    EXPECT_EQ(cache.IdleTail(), nullptr);

    // Released, they stay cached; the next admission evicts the oldest one
    // and the cache grows no further.
    for (int id : {2, 0, 3, 1}) EXPECT_TRUE(cache.Unpin(m_jobs[id]));
    EXPECT_EQ(cache.Count(), 4u);
    // Job 2 was released first and goes. One admission evicts one entry, so the count goes from 4
    // to 3 and back to 4, not down to 2.
    Admit(4);
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{2}));
    EXPECT_EQ(cache.Count(), 4u);

    // As entries leave, the capacity is the one it was made with, not the
    // size it grew to.
    cache.ForEachIdle([&](Job& job) { cache.Remove(job); });
    EXPECT_EQ(cache.Count(), 0u);
    Admit(5);
    Admit(6);
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{2}));
    Admit(7);
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{2, 5}));
    EXPECT_EQ(cache.Count(), 2u);
}

TEST_F(BoundedCacheTest, AFailedEvictionKeepsTheEntryAndTriesAnotherNextTime) {
    BoundedCache<Job>& cache = Cache(3);
    for (int id = 0; id < 3; ++id) Admit(id);
    m_hook.keep = {0};
    // The hook refuses job 0, the oldest. It moves to the front, giving 0, 2, 1, and job 3 then
    // joins ahead of it, one past the capacity.
    Admit(3);
    EXPECT_TRUE(m_hook.evicted.empty());
    EXPECT_TRUE(m_jobs[0].IsCached());
    EXPECT_TRUE(m_jobs[0].IsIdle());
    EXPECT_EQ(cache.Count(), 4u);
    // Kept, it counts as released last: the next eviction tries another.
    EXPECT_EQ(IdleOrder(), (std::vector<int>{3, 0, 2, 1}));
    Admit(4);
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{1}));
    // Once it can go, it goes in its turn.
    m_hook.keep.clear();
    Admit(5);
    Admit(6);
    EXPECT_EQ(m_hook.evicted, (std::vector<int>{1, 2, 0}));
}

TEST_F(BoundedCacheTest, AnEvictionThatThrowsLeavesEverythingInPlace) {
    BoundedCache<Job>& cache = Cache(2);
    Admit(0);
    Admit(1);
    m_hook.throwOn = 0;
    bool made = false;
    EXPECT_THROW(cache.Admit([&]() -> Job& {
        made = true;
        return m_jobs[2];
    }),
                 std::runtime_error);
    EXPECT_FALSE(made);
    EXPECT_FALSE(m_jobs[2].IsCached());
    EXPECT_EQ(cache.Count(), 2u);
    // Unlike a refused eviction, one that throws does not move the entry: job 0 is still the next
    // to go.
    EXPECT_EQ(cache.IdleTail(), &m_jobs[0]);
}

TEST_F(BoundedCacheTest, AnEntryThatCannotBeMadeDoesNotJoin) {
    BoundedCache<Job>& cache = Cache(2);
    Admit(0);
    // One of two places is free, so no eviction is involved and the exception comes from the
    // callback alone.
    EXPECT_THROW(cache.Admit([]() -> Job& { throw std::runtime_error("make"); }), std::runtime_error);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(IdleOrder(), (std::vector<int>{0}));
}

TEST_F(BoundedCacheTest, UnpinAnswersWhetherTheLastUserWent) {
    BoundedCache<Job>& cache = Cache(2);
    Job& job = Admit(0);
    EXPECT_FALSE(cache.Unpin(job));  // no users: nothing
    EXPECT_TRUE(job.IsIdle());
    cache.Pin(job);
    cache.Pin(job);
    EXPECT_FALSE(job.IsIdle());
    EXPECT_FALSE(cache.Unpin(job));
    EXPECT_FALSE(job.IsIdle());
    EXPECT_TRUE(cache.Unpin(job));
    EXPECT_TRUE(job.IsIdle());
    // Out of the cache, the last release does not make it idle.
    cache.Pin(job);
    cache.Remove(job);
    // Remove does not drop the users, so this release still takes the number from one to zero and
    // answers true.
    EXPECT_TRUE(cache.Unpin(job));
    EXPECT_FALSE(job.IsIdle());
    EXPECT_FALSE(job.IsCached());
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(BoundedCacheTest, EntriesListsEveryCachedEntryInJoiningOrder) {
    BoundedCache<Job>& cache = Cache(5);
    cache.Pin(Admit(3));
    Admit(1);
    cache.Pin(Admit(4));
    cache.Remove(m_jobs[1]);
    std::vector<int> ids;
    // The walk includes pinned entries, which ForEachIdle would pass over. They joined as 3, 1, 4,
    // and 1 has left.
    for (Job* job : cache) ids.push_back(job->id);
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
}

TEST_F(BoundedCacheTest, ForEachIdleMayRemoveTheEntryItVisits) {
    BoundedCache<Job>& cache = Cache(5);
    for (int id = 0; id < 5; ++id) Admit(id);
    cache.Pin(m_jobs[2]);
    std::vector<int> visited;
    cache.ForEachIdle([&](Job& job) {
        visited.push_back(job.id);
        if (job.id % 2 == 0) cache.Remove(job);
    });
    // Pinned job 2 is not visited. Jobs 4 and 0, the first and last of the walk, are removed
    // during their own visit, which leaves 3 and 1 idle and 2 pinned.
    EXPECT_EQ(visited, (std::vector<int>{4, 3, 1, 0}));
    EXPECT_EQ(IdleOrder(), (std::vector<int>{3, 1}));
    EXPECT_EQ(cache.Count(), 3u);
}

}  // namespace
