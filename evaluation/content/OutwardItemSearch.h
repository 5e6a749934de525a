// OutwardItemSearch: the engine look-ups' search of the content index for
// one item by id. It tries the item its last hit found first (while that
// position still holds the same id), then runs back from just before the
// evaluation's current item to the first record, then on from the current
// item to the last. Every candidate examined is counted, the count running
// on across searches; each time the count before an increase is above 10
// it starts again at 0 and the search calls its yield (when given), so the
// engine gets a chance to interrupt once every 12 candidates. Each look-up
// keeps one process-wide search (its memory); main thread only. Throws what
// the caller's tests throw.
#pragma once

#include <cstdint>

class OutwardItemSearch {
public:
    enum class Counting { Always, OnlyWithYield };
    explicit OutwardItemSearch(Counting counting) : m_counting(counting) {}

    // Searches the positions [0, count) outward from current (clamped to
    // count). isCandidate(i) tells whether position i is one the look-up
    // considers; matches(i) whether that candidate is the one sought (with
    // the id the caller remembers it by). True and found at the first hit,
    // which is remembered; false when none matches.
    template <typename IsCandidate, typename Matches>
    bool Find(uint32_t count, uint32_t current, uint64_t id, IsCandidate isCandidate, Matches matches,
              void (*yield)(), uint32_t& found) {
        auto examine = [&](uint32_t i) {
            if (!isCandidate(i)) return false;
            if ((yield || m_counting == Counting::Always) && m_examined++ > 10) {
                m_examined = 0;
                if (yield) yield();
            }
            if (!matches(i)) return false;
            m_lastIndex = i;
            m_lastId = id;
            found = i;
            return true;
        };
        if (m_lastIndex < count && m_lastId == id && examine(m_lastIndex)) return true;
        const uint32_t from = current < count ? current : count;
        for (uint32_t i = from; i-- > 0;)
            if (examine(i)) return true;
        for (uint32_t i = from; i < count; ++i)
            if (examine(i)) return true;
        return false;
    }

    // Forgets the last hit and the count (a fresh process's search).
    void Forget() { *this = OutwardItemSearch(m_counting); }

private:
    Counting m_counting;
    uint32_t m_lastIndex = 0;
    uint64_t m_lastId = 0;
    uint32_t m_examined = 0;
};
