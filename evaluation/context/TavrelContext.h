// TavrelContext: the agent's single engine context. Every expression of the
// agent is created on it; the engine reaches the agent through its facets
// (the interrupter, settings, relay, FIPS state, pending restarts, the
// action lock, the clock (system clock and zone, the server's apparent date,
// the boot time), the agent's version and console user, file digests and
// certificates, the wake-on-LAN subnet) and through the table of
// 39 callbacks it carries. Built once per process by the evaluation pacing
// before any engine call (The), which also makes it
// AdviceListReceiver::context; lives until exit. Main thread only: the
// callbacks run inside engine calls and read the content index, the
// registry and the options without locks. The process callbacks first bring
// a process table the pacing left stale up to date
// (EvaluationManager::ProcessTableObserved), on that same thread.
#pragma once

#include <cstdint>

#include "crypto/trust/encryption/FipsContextState.h"
#include "engine/EngineInterface.h"
#include "evaluation/InspectorInterrupterPort.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

// LookupCustomSiteName: the engine's buffer cannot hold the name and its NUL.
ZIV_EXCEPTION_CLASS(LookupCustomSiteResultBufTooSmall, DebuggableException);

class TavrelContext : public InspectorContext,
                      public InspectorInterrupterPort,
                      public ZIVSettingsContext,
                      public InspectorSettings,
                      public InspectorRelayContext,
                      public FipsContextFacet,
                      public InspectorRestartContext,
                      public InspectorActionLockContext,
                      public InspectorClockContext,
                      public InspectorClientContext,
                      public OpenSSLCryptoInspectorContext,
                      public ClientWakeOnLanContext {
public:
    // The process-wide context, built on first use and never destroyed
    // (ProcessWide).
    static TavrelContext& The();

    // Interrupter defaults, the crypto facet's interrupter, the callback
    // table filled; does not touch AdviceListReceiver::context (The does).
    TavrelContext();
    ~TavrelContext() override;

    InspectorSettings& Settings() override { return *this; }
    // A client setting's value with its NUL; false when absent or too long.
    bool GetValue(const char* name, char* out, uint32_t size) override;
    const char* CtxSelectedRelay() override;
    // The restart-pending record (UnixPlatform::IsAnyRestartPending); one
    // record for every kind of restart, so the kind is not used.
    bool CtxIsAnyRestartPending() override;
    bool CtxIsRestartPending(ConstData kind) override;
    // The action lock alone, whatever the site (EvaluationHooks::ActionLocked).
    bool CtxIsActionLocked() override;
    // The system clock and the C library's local zone at that instant.
    int64_t CtxNow() override;
    int32_t CtxLocalZoneOffset(int64_t instant) override;
    // EvaluationHooks::ApparentServerDate.
    int64_t CtxApparentServerTime() override;
    // The boot time the restart-pending record uses (the login records');
    // false when it is unknown.
    bool CtxBootTime(int64_t& instant) override;
    // "7.1.8.13".
    const char* CtxClientVersion() override;
    // The console user of the login records (GetLocalUserOnConsole).
    bool CtxCurrentUser(char* out, uint32_t size) override;
    // The SHA-1 of the file's bytes as 40 hexadecimal digits, read in 2048
    // byte pieces; between pieces the interrupter may interrupt. The file
    // layer's errors pass.
    InspectorHexDigest HexSHA1(const char* path) override;
    // The certificate file's SHA-1 fingerprint and notBefore; the crypto
    // layer's errors pass.
    InspectorCertificateData CertificateData(const char* path) override;
    // The wake-on-LAN subnet "a.b.c.d/n"; false (out unchanged) when the
    // option text does not parse or the text is longer than 18.
    bool GetCidrString(InspectorCidrText& out) override;

    // The text of a subnet, through the option's parser (tests).
    static bool CidrFromOptionText(ConstData optionText, InspectorCidrText& out);
    // The callback table the constructor installs.
    static InspectorCallbacks MakeCallbacks();
};
