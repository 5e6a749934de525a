// The process's one OpenSSL set-up, and the only place that switches FIPS
// mode. InitializeOpenSSL makes the one-time part once (allocator, error
// texts and algorithm tables, a seeded random generator, the per-thread
// clean-up, the exception copiers) and then puts OpenSSL into the asked FIPS
// state; later calls only switch when the asked state differs. Set-up, the
// the FIPS query serialise on one process-wide lock made before main;
// any thread may call them.
//
// On OpenSSL 3 several steps of the 1.0 set-up are gone or done by OpenSSL
// itself, and are built as follows:
// - Locking and thread-id callbacks: OpenSSL 3 is thread-safe on its own;
//   there is no lock table.
// - ERR_load_crypto_strings and OPENSSL_add_all_algorithms_noconf: one
//   OPENSSL_init_crypto with the same effect (without loading the
//   configuration file).
// - ERR_remove_state at thread exit: OPENSSL_thread_stop, registered with
//   AtThreadExit.
// - EVP_cleanup, ERR_free_strings, CRYPTO_cleanup_all_ex_data at exit:
//   OpenSSL 3 frees its tables at exit by itself; nothing is registered.
// - The FIPS switch (1.0's FIPS_mode_set of a FIPS-capable build): the FIPS
//   provider is loaded (OSSL_PROVIDER_try_load, keeping the default provider
//   as fallback) and EVP_default_properties_enable_fips turns "fips=yes" on;
//   leaving FIPS turns it off. FIPS mode is in force while the default
//   properties ask for FIPS. Without a FIPS provider (Debian ships none) the
//   switch fails, the process stays outside FIPS mode and
//   ZIV_FIPS_mode_set_Failed is thrown.
// - Restoring the default random method after leaving FIPS: OpenSSL 3 has no
//   replaceable random method; the step is kept in its place as a seam.
//
// Start-up ends with stop reason 28 when set-up throws.
#pragma once

#include "crypto/openssl/OpenSSLError.h"
#include "foundation/errors/DebuggableException.h"

// A digest or store was asked for before InitializeOpenSSL completed.
ZIV_EXCEPTION_CLASS(OpenSSLNotInitialized, DebuggableException);

// Initialises OpenSSL once and puts it into the asked FIPS state. Throws
// CRYPTO_set_mem_functions_Failed or OPENSSL_init_crypto_Failed when the
// one-time part fails; RAND_poll_Failed when the random generator is still
// not seeded after three polls (the one-time part is then tried again by the
// next call); ZIV_FIPS_mode_set_Failed when the switch fails, leaving
// OpenSSL initialised and outside FIPS mode.
void InitializeOpenSSL(bool fips);

// Throws OpenSSLNotInitialized unless the one-time part has completed. Takes
// no lock: the flag only ever goes from false to true.
void CheckOpenSSLInitialized();

// FIPS mode is in force.
bool CurrentFIPSMode();

// The OpenSSL calls of the set-up that tests replace: the random
// generator's status and poll, and the FIPS switch. Production code reaches
// them through The(); replace entries only while no other thread sets up
// OpenSSL, and restore them with an OpenSSLSetupCallsOverride guard.
struct OpenSSLSetupCalls {
    int (*RandStatus)();
    int (*RandPoll)();
    // Switches FIPS mode on (1) or off (0); non-zero on success. A failure
    // leaves its reasons queued.
    int (*FIPSModeSet)(int on);
    // Non-zero while FIPS mode is in force.
    int (*FIPSMode)();
    // Puts the default random method back after FIPS mode was left.
    void (*RestoreDefaultRandom)();

    static OpenSSLSetupCalls& The();
    static const OpenSSLSetupCalls& Real();
};

// Scope guard for tests: puts the whole table back when it goes.
class OpenSSLSetupCallsOverride {
public:
    OpenSSLSetupCallsOverride() : m_saved(OpenSSLSetupCalls::The()) {}
    ~OpenSSLSetupCallsOverride() { OpenSSLSetupCalls::The() = m_saved; }
    OpenSSLSetupCallsOverride(const OpenSSLSetupCallsOverride&) = delete;
    OpenSSLSetupCallsOverride& operator=(const OpenSSLSetupCallsOverride&) = delete;

    OpenSSLSetupCalls& Calls() { return OpenSSLSetupCalls::The(); }

private:
    OpenSSLSetupCalls m_saved;
};
