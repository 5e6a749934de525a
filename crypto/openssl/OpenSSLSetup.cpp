#include "crypto/openssl/OpenSSLSetup.h"

#include <atomic>
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include "crypto/openssl/OpenSSLExceptionCopiers.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/threads/ThreadExitRoutines.h"
#include "runtime/unix/UnixMutex.h"

namespace {

// How often an unseeded generator is polled before set-up gives up.
const int cMaxRandomPolls = 3;

struct SetupState {
    UnixPlatform::Mutex lock;
    // Set once, under the lock, and never cleared: read without the lock by
    // CheckOpenSSLInitialized, which every digest request makes.
    std::atomic<bool> initialised{false};
};

SetupState& State() {
    static ProcessWide<SetupState> state;
    return *state;
}

// Made before the program's own code runs, so that no thread races to make it.
[[maybe_unused]] const bool cStateMadeAtStartUp = (State(), true);

// Holds the set-up lock for its scope, also when an exception leaves.
class SetupLocker {
public:
    SetupLocker() : m_held(UnixPlatform::WaitForMutex(State().lock)) {}
    ~SetupLocker() { UnixPlatform::ReleaseMutex(m_held); }
    SetupLocker(const SetupLocker&) = delete;
    SetupLocker& operator=(const SetupLocker&) = delete;

private:
    UnixPlatform::Mutex* m_held;
};

// OpenSSL allocates through the C library, like the rest of the program.
void* Allocate(size_t size, const char*, int) { return std::malloc(size); }
void* Reallocate(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
void Free(void* block, const char*, int) { std::free(block); }

// OpenSSL 3 refuses new allocator functions once it has allocated anything
// (a set-up retried after a refused seeding, or a library that used OpenSSL
// first). The refusal only matters when the functions in force are neither
// ours nor OpenSSL's own, which allocate through the C library as well.
void UseCLibraryAllocator() {
    if (CRYPTO_set_mem_functions(&Allocate, &Reallocate, &Free)) return;
    CRYPTO_malloc_fn allocate = nullptr;
    CRYPTO_realloc_fn reallocate = nullptr;
    CRYPTO_free_fn free = nullptr;
    CRYPTO_get_mem_functions(&allocate, &reallocate, &free);
    if (allocate == &Allocate && reallocate == &Reallocate && free == &Free) return;
    if (allocate == &CRYPTO_malloc && reallocate == &CRYPTO_realloc && free == &CRYPTO_free) return;
    throw CRYPTO_set_mem_functions_Failed();
}

// The status is read before each poll and once after the last.
bool SeedRandomGenerator(const OpenSSLSetupCalls& calls) {
    for (int poll = 0; poll < cMaxRandomPolls; ++poll) {
        if (calls.RandStatus() != 0) return true;
        calls.RandPoll();
    }
    return calls.RandStatus() != 0;
}

void ReleaseThreadState() { OPENSSL_thread_stop(); }

void InitializeOnce(const OpenSSLSetupCalls& calls) {
    UseCLibraryAllocator();
    const uint64_t cStringsAndAlgorithms = OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                                           OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_LOAD_CONFIG;
    if (OPENSSL_init_crypto(cStringsAndAlgorithms, nullptr) == 0) throw OPENSSL_init_crypto_Failed();
    // An agent that runs on an unseeded generator would make guessable keys.
    if (!SeedRandomGenerator(calls)) throw RAND_poll_Failed();
    AtThreadExit(&ReleaseThreadState);
    RegisterOpenSSLExceptionCopiers();
}

// The FIPS provider while FIPS mode is in force; only touched under the lock.
OSSL_PROVIDER* gFIPSProvider = nullptr;

int RealFIPSModeSet(int on) {
    if (!on) {
        int left = EVP_default_properties_enable_fips(nullptr, 0);
        if (gFIPSProvider && OSSL_PROVIDER_unload(gFIPSProvider)) gFIPSProvider = nullptr;
        return left;
    }
    if (!gFIPSProvider) gFIPSProvider = OSSL_PROVIDER_try_load(nullptr, "fips", 1);
    if (!gFIPSProvider) return 0;
    return EVP_default_properties_enable_fips(nullptr, 1);
}

int RealFIPSMode() { return EVP_default_properties_is_fips_enabled(nullptr); }

// OpenSSL 3 draws random bytes from its DRBGs whatever the mode.
void RealRestoreDefaultRandom() {}

}  // namespace

const OpenSSLSetupCalls& OpenSSLSetupCalls::Real() {
    static const OpenSSLSetupCalls real = {&RAND_status, &RAND_poll, &RealFIPSModeSet, &RealFIPSMode,
                                           &RealRestoreDefaultRandom};
    return real;
}

OpenSSLSetupCalls& OpenSSLSetupCalls::The() {
    static ProcessWide<OpenSSLSetupCalls> calls{Real()};
    return *calls;
}

void InitializeOpenSSL(bool fips) {
    SetupLocker locker;
    const OpenSSLSetupCalls& calls = OpenSSLSetupCalls::The();
    SetupState& state = State();
    if (!state.initialised.load(std::memory_order_relaxed)) {
        InitializeOnce(calls);
        state.initialised.store(true, std::memory_order_release);
    }
    if ((calls.FIPSMode() != 0) == fips) return;
    if (calls.FIPSModeSet(fips ? 1 : 0) == 0) {
        ZIV_FIPS_mode_set_Failed failure;  // takes the switch's reasons first
        calls.FIPSModeSet(0);
        // What the way back queued belongs to no later failure.
        ERR_clear_error();
        throw failure;
    }
    if (!fips) calls.RestoreDefaultRandom();
}

void CheckOpenSSLInitialized() {
    if (!State().initialised.load(std::memory_order_acquire)) throw OpenSSLNotInitialized();
}

bool CurrentFIPSMode() {
    SetupLocker locker;
    return OpenSSLSetupCalls::The().FIPSMode() != 0;
}
