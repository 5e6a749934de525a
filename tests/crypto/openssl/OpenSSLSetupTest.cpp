// The set-up is once per process, so every case runs in a child of a test
// process that never sets OpenSSL up itself. When other suites of the program
// ran first and set it up, the case runs again in a fresh copy of the program
// that runs this case alone. A child reports the line of its
// first failed check as its exit status (0: all held).
#include "crypto/openssl/OpenSSLSetup.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/provider.h>

#include <filesystem>
#include <string>
#include <thread>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "runtime/threads/ThreadExitRoutines.h"
#include "foundation/streams/DataReceiver.h"
#include "support/TestSupport.h"

namespace {

#define CHILD_CHECK(condition) \
    if (!(condition)) return __LINE__

// What the fake calls saw, and the FIPS state they keep.
struct FakeState {
    int statusCalls = 0;
    int polls = 0;
    int seededAfterPolls = 0;  // status turns 1 after this many polls; < 0: never
    bool fips = false;
    bool refuseOn = false;
    int switches = 0;
    int restores = 0;
};
FakeState gFake;

int FakeStatus() {
    ++gFake.statusCalls;
    return gFake.seededAfterPolls >= 0 && gFake.polls >= gFake.seededAfterPolls ? 1 : 0;
}
int FakePoll() { return ++gFake.polls, 1; }
int FakeSwitch(int on) {
    ++gFake.switches;
    if (on && gFake.refuseOn) {
        ERR_raise(ERR_LIB_PROV, ERR_R_INIT_FAIL);
        return 0;
    }
    gFake.fips = on != 0;
    return 1;
}
int FakeMode() { return gFake.fips ? 1 : 0; }
void FakeRestore() { ++gFake.restores; }

// Fakes every replaceable call; FIPS and random state start as given.
void UseFakes(OpenSSLSetupCallsOverride& calls, int seededAfterPolls) {
    gFake = FakeState();
    gFake.seededAfterPolls = seededAfterPolls;
    calls.Calls() = {&FakeStatus, &FakePoll, &FakeSwitch, &FakeMode, &FakeRestore};
}

std::string SHA1Of(const char* text) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData(text));
    return hash.Value().AsHexString();
}

// True when this process has set OpenSSL up already (other suites ran first):
// the current case has then been run in a fresh copy of the program, alone.
bool RanInAFreshProcess() {
    try {
        CheckOpenSSLInitialized();
    } catch (const OpenSSLNotInitialized&) {
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const testsupport::ProcessResult result = testsupport::RunCommand(
        "'" + self + "' --gtest_filter=" + test->test_suite_name() + "." + test->name());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return true;
}

TEST(OpenSSLSetup, NothingBeforeTheSetUp) {
    if (RanInAFreshProcess()) return;
    EXPECT_EQ(testsupport::RunInChild([] {
                  try {
                      CheckOpenSSLInitialized();
                      return __LINE__;
                  } catch (const OpenSSLNotInitialized&) {
                  }
                  try {
                      SHA1();
                      return __LINE__;
                  } catch (const OpenSSLNotInitialized&) {
                  }
                  InitializeOpenSSL(false);
                  CheckOpenSSLInitialized();
                  CHILD_CHECK(SHA1Of("abc") == "a9993e364706816aba3e25717850c26c9cd0d89d");
                  CHILD_CHECK(!CurrentFIPSMode());
                  // A thread that digested ends with the exit routines, the
                  // release of OpenSSL's state for the thread among them.
                  std::string other;
                  std::thread worker([&other] {
                      other = SHA1Of("");
                      DoThreadExitRoutines();
                  });
                  worker.join();
                  CHILD_CHECK(other == "da39a3ee5e6b4b0d3255bfef95601890afd80709");
                  return 0;
              }),
              0);
}

// A generator still unseeded after three polls fails the set-up, which the
// next call makes again from the start.
TEST(OpenSSLSetup, UnseededGeneratorFailsTheSetUp) {
    if (RanInAFreshProcess()) return;
    EXPECT_EQ(testsupport::RunInChild([] {
                  OpenSSLSetupCallsOverride calls;
                  UseFakes(calls, -1);
                  try {
                      InitializeOpenSSL(false);
                      return __LINE__;
                  } catch (const RAND_poll_Failed& failure) {
                      CHILD_CHECK(std::string(failure.what()) == "RAND_poll_Failed");
                  }
                  CHILD_CHECK(gFake.polls == 3);
                  CHILD_CHECK(gFake.statusCalls == 4);
                  // The lock went with the exception: another thread gets it.
                  std::thread other([] { CurrentFIPSMode(); });
                  other.join();
                  try {
                      CheckOpenSSLInitialized();
                      return __LINE__;
                  } catch (const OpenSSLNotInitialized&) {
                  }
                  gFake = FakeState();
                  gFake.seededAfterPolls = 2;  // seeded by the second poll
                  InitializeOpenSSL(false);
                  CHILD_CHECK(gFake.polls == 2);
                  CheckOpenSSLInitialized();
                  return 0;
              }),
              0);
}

// The one-time part runs once; a call in the FIPS state in force changes
// nothing; switching in and out uses the switch, and leaving FIPS restores
// the default random method.
TEST(OpenSSLSetup, OnceAndThenOnlyFIPSChanges) {
    if (RanInAFreshProcess()) return;
    EXPECT_EQ(testsupport::RunInChild([] {
                  OpenSSLSetupCallsOverride calls;
                  UseFakes(calls, 0);
                  InitializeOpenSSL(false);
                  CHILD_CHECK(gFake.statusCalls == 1 && gFake.polls == 0);
                  CHILD_CHECK(gFake.switches == 0);
                  InitializeOpenSSL(false);
                  CHILD_CHECK(gFake.statusCalls == 1 && gFake.switches == 0 && gFake.restores == 0);

                  InitializeOpenSSL(true);
                  CHILD_CHECK(gFake.switches == 1 && CurrentFIPSMode());
                  InitializeOpenSSL(true);
                  CHILD_CHECK(gFake.switches == 1 && gFake.restores == 0);
                  InitializeOpenSSL(false);
                  CHILD_CHECK(gFake.switches == 2 && !CurrentFIPSMode() && gFake.restores == 1);
                  CHILD_CHECK(gFake.statusCalls == 1);

                  // A refused switch: switched back out, the reason kept.
                  gFake.refuseOn = true;
                  try {
                      InitializeOpenSSL(true);
                      return __LINE__;
                  } catch (const ZIV_FIPS_mode_set_Failed& failure) {
                      CHILD_CHECK(std::string(failure.what()).find("(ZIV_FIPS_mode_set_Failed)") != std::string::npos);
                  }
                  CHILD_CHECK(gFake.switches == 4 && !CurrentFIPSMode());
                  CHILD_CHECK(ERR_peek_error() == 0);
                  CheckOpenSSLInitialized();
                  return 0;
              }),
              0);
}

// The real switch: this system's OpenSSL has no FIPS provider, so asking for
// FIPS fails, and the process goes on outside FIPS mode with working digests.
TEST(OpenSSLSetup, RealFIPSSwitchFailsWithoutAProvider) {
    if (RanInAFreshProcess()) return;
    if (OSSL_PROVIDER_available(nullptr, "fips")) GTEST_SKIP() << "a FIPS provider is installed";
    EXPECT_EQ(testsupport::RunInChild([] {
                  try {
                      InitializeOpenSSL(true);
                      return __LINE__;
                  } catch (const ZIV_FIPS_mode_set_Failed& failure) {
                      CHILD_CHECK(!failure.Reasons().empty());
                  }
                  CheckOpenSSLInitialized();
                  CHILD_CHECK(!CurrentFIPSMode());
                  CHILD_CHECK(SHA1Of("abc") == "a9993e364706816aba3e25717850c26c9cd0d89d");
                  InitializeOpenSSL(false);  // already outside: nothing to do
                  CHILD_CHECK(!CurrentFIPSMode());
                  return 0;
              }),
              0);
}

}  // namespace
