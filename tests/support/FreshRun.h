// Re-running a test case in a fresh copy of its program, for cases that
// must be the first user of some process-wide state. Needs GoogleTest (the
// current case's name); kept apart from TestSupport, which the benchmarks
// also use.
#pragma once

namespace testsupport {

// For a case that must be the first user of some process-wide state (a
// singleton that reads its settings once, on first use): unless this process
// is already that case's own run, runs the current case alone in a fresh
// copy of this program, expects it to pass there and returns true, and the
// caller returns at once. False in the case's own run, where it goes on.
// Only so does the case hold whatever ran before it in this program.
bool RanInAFreshRun();

}  // namespace testsupport
