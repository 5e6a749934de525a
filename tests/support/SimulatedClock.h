// SimulatedClock: a clock whose time moves only when a test moves it or a
// thread sleeps on it. A sleep returns at once after moving the wall clock
// and the elapsed time on by its length (unless the test says no), so run
// control's sliced sleeps, the pacing and the registration pauses take no
// time. Every reading and move is atomic, so the agent's threads may share
// one; OnSleep and the record of sleep lengths suit tests whose sleeps come
// from one thread at a time. SimulatedClockOverride installs one as the
// process's clock for a scope; MicrosecondWallClock below is the real time,
// read finer:
//
//     SimulatedClockOverride clock(Instant(1700000000 * 1000000LL));
//     clock->Advance(TimeInterval::Seconds(5));
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/time/Clock.h"

class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(Instant wall = Instant(0), TimeMark elapsed = TimeMark(0))
        : m_wall(wall.Microseconds()), m_elapsed(elapsed.Microseconds()) {}

    Instant Now() const override { return Instant(m_wall.load()); }
    // Each reading moves the elapsed time on by the step afterwards (0 unless
    // set), so that a stopwatch read twice has measured one step.
    TimeMark Elapsed() const override { return TimeMark(m_elapsed.fetch_add(m_elapsedStep.load())); }
    // Moves time on by the sleep, records it, then runs OnSleep (which may
    // move time further or stop the caller).
    void SleepMilliseconds(uint32_t milliseconds) const override {
        m_sleeps.fetch_add(1);
        m_slept.fetch_add(milliseconds);
        if (m_sleepMovesTime.load()) Move(TimeInterval::Milliseconds(milliseconds));
        std::function<void(uint32_t)> onSleep;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lengths.push_back(milliseconds);
            onSleep = m_onSleep;
        }
        if (onSleep) onSleep(milliseconds);
    }

    // Both times on by t (a negative t moves the wall clock back and leaves
    // the elapsed time, which never decreases).
    void Advance(TimeInterval t) const {
        m_wall.fetch_add(t.Microseconds());
        if (t.Microseconds() > 0) m_elapsed.fetch_add(t.Microseconds());
    }
    // The wall clock alone, as when the host's clock is set.
    void SetNow(Instant now) const { m_wall.store(now.Microseconds()); }
    void SetElapsed(TimeMark elapsed) const { m_elapsed.store(elapsed.Microseconds()); }
    // False: sleeps are recorded but time stands still through them (for a
    // test whose other timers must not fall due while something sleeps).
    void SetSleepMovesTime(bool moves) const { m_sleepMovesTime.store(moves); }
    void SetElapsedStep(TimeInterval step) const { m_elapsedStep.store(step.Microseconds()); }
    // The elapsed time alone, as when work takes time without a sleep.
    void AdvanceElapsed(TimeInterval t) const { m_elapsed.fetch_add(t.Microseconds()); }

    // The sleeps taken and their milliseconds in total, since the last
    // ForgetSleeps.
    uint64_t Sleeps() const { return m_sleeps.load(); }
    uint64_t SleptMilliseconds() const { return m_slept.load(); }
    // The length of every sleep, in order; ForgetSleeps clears the record
    // and the counts.
    std::vector<uint32_t> SleepLengths() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lengths;
    }
    // SleepLengths as ints, for tests that compare them with whole sleeps.
    std::vector<int> SleepCalls() const {
        const std::vector<uint32_t> lengths = SleepLengths();
        return std::vector<int>(lengths.begin(), lengths.end());
    }
    void ForgetSleeps() const {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lengths.clear();
        m_sleeps.store(0);
        m_slept.store(0);
    }
    // Runs after every sleep (null: nothing).
    void OnSleep(std::function<void(uint32_t milliseconds)> action) const {
        std::lock_guard<std::mutex> guard(m_lock);
        m_onSleep = std::move(action);
    }

private:
    void Move(TimeInterval t) const {
        m_wall.fetch_add(t.Microseconds());
        m_elapsed.fetch_add(t.Microseconds());
    }

    mutable std::atomic<int64_t> m_wall;
    mutable std::atomic<int64_t> m_elapsed;
    mutable std::atomic<int64_t> m_elapsedStep{0};
    mutable std::atomic<bool> m_sleepMovesTime{true};
    mutable std::atomic<uint64_t> m_sleeps{0};
    mutable std::atomic<uint64_t> m_slept{0};
    mutable std::mutex m_lock;
    mutable std::vector<uint32_t> m_lengths;
    mutable std::function<void(uint32_t)> m_onSleep;
};

// The system's clocks, with the wall clock read to the microsecond: for tests
// of real waits (network answer windows) that must not last until the
// whole second changes.
class MicrosecondWallClock final : public Clock {
public:
    Instant Now() const override { return Clock::System().PreciseNow(); }
    TimeMark Elapsed() const override { return Clock::System().Elapsed(); }
    void SleepMilliseconds(uint32_t milliseconds) const override { Clock::System().SleepMilliseconds(milliseconds); }
};

// A SimulatedClock installed as the process's clock for the guard's
// lifetime; -> reaches the clock.
class SimulatedClockOverride {
public:
    explicit SimulatedClockOverride(Instant wall = Instant(0), TimeMark elapsed = TimeMark(0))
        : m_clock(wall, elapsed), m_override(m_clock) {}
    SimulatedClockOverride(const SimulatedClockOverride&) = delete;
    SimulatedClockOverride& operator=(const SimulatedClockOverride&) = delete;

    const SimulatedClock* operator->() const { return &m_clock; }
    const SimulatedClock& Clock() const { return m_clock; }

private:
    SimulatedClock m_clock;
    ClockOverride m_override;
};
