/*
 * Chooses between FIPS and ordinary OpenSSL operation and applies the choice. A refresh first
 * works out the configuration, taking the client setting before the masthead, then logs the
 * decision and calls InitializeOpenSSL unless a later decision already matches the mode in force.
 * The outcome of each completed set-up, or the text of a failed FIPS switch, goes into the shared
 * FIPS context state. The first-decision flag is plain static state without a lock, so refreshes
 * must not overlap.
 */
#include "crypto/trust/encryption/FipsModeDecision.h"

#include <string>

#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/FipsContextState.h"
#include "formats/mime/GuardReceiverBase.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/strings/Stringy.h"
#include "runtime/files/FileItem.h"
#include "formats/mime/ReadMessageFile.h"
#include "runtime/options/ClientSettings.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadMaker.h"

namespace {

constexpr unsigned long cMastheadReferenceVersion = 2;

// True until the first refresh sets OpenSSL up, whatever its FIPS state.
bool gFirstDecision = true;

void Log(void (*log)(const char*), const char* line) {
    if (log) log(line);
}

// cFipsNotRequired breaks out to the final return, which also gives a value outside the
// enumeration a usable line.
const char* DecisionLine(FipsModeConfiguration configuration) {
    switch (configuration) {
        case cFipsRequiredBySetting:
            return "FIPS mode enabled by setting.";
        case cFipsRefusedBySetting:
            return "FIPS mode disabled by setting.";
        case cFipsRequiredByMasthead:
            return "FIPS mode enabled by masthead.";
        case cFipsNotRequired:
            break;
    }
    return "FIPS mode disabled by default.";
}

}  // namespace

bool MastheadRequiresFIPSCryptography(const FileLocation& masthead) {
    MastheadHeaderSet headers;
    GuardReceiverBase alwaysRelevant;
    MastheadHeaderSetMaker headerMaker(alwaysRelevant);
    MastheadMaker reader;
    // The file is streamed through the chained readers, which fill headers as a side effect; the
    // answer below is only meaningful once ReadFile has returned.
    ReadFile(masthead, reader(headerMaker(headers, cMastheadReferenceVersion), LineReceiver::ignore), 0);
    return headers.RequireFips() != 0;
}

FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) {
    Stringy setting;
    // Any value other than the two words, for example "optional", falls through to the masthead
    // exactly as a missing setting does.
    if (ReadTextSetting(ClientSettingId::CryptographyFipsMode, setting)) {
        const ConstData value = setting.AsConstData();
        if (Ascii::EqualIgnoringCase(value, "required")) return cFipsRequiredBySetting;
        if (Ascii::EqualIgnoringCase(value, "none")) return cFipsRefusedBySetting;
    }
    FileItem file;
    // The order of the tests matters: a missing masthead or a directory stops the chain before the
    // read, so it counts as not required instead of throwing.
    if (file.TryToGet(masthead) && file.IsFile() && MastheadRequiresFIPSCryptography(masthead))
        return cFipsRequiredByMasthead;
    return cFipsNotRequired;
}

bool RefreshFipsModeFromConfiguration(const FileLocation& masthead, void (*log)(const char*)) {
    const FipsModeConfiguration configuration = ClientFipsModeConfiguration(masthead);
    const bool fips = configuration == cFipsRequiredBySetting || configuration == cFipsRequiredByMasthead;
    Log(log, DecisionLine(configuration));
    // The first decision goes on to the set-up even when the modes already agree, because OpenSSL
    // still has to be initialized. Later, an unchanged decision returns here and leaves the
    // recorded context state as it was.
    if (!gFirstDecision && CurrentFIPSMode() == fips) return true;

    gFirstDecision = false;
    try {
        InitializeOpenSSL(fips);
    } catch (const ZIV_FIPS_mode_set_Failed& failure) {
        std::string message;
        // Only a failed FIPS switch is handled here; other set-up exceptions pass to the caller. A
        // masthead's request is recorded as wanted together with the failure text, yet still
        // reported as usable.
        if (configuration == cFipsRequiredByMasthead) {
            message = std::string("Cryptographic module failed to enter optional FIPS mode:") + failure.what();
            SetEvalFipsContext(true, message.c_str());
            Log(log, message.c_str());
            return true;
        }
        message = std::string(fips ? "Cryptographic module failed to initialize required FIPS mode:"
                                   : "Cryptographic module failed to initialize:") +
                  failure.what();
        SetEvalFipsContext(fips, message.c_str());
        Log(log, message.c_str());
        return false;
    }
    SetEvalFipsContext(fips, "");
    Log(log, fips ? "Cryptographic module initialized successfully in FIPS mode."
                  : "Cryptographic module initialized successfully.");
    return true;
}

void ResetFipsDecisionForTesting() { gFirstDecision = true; }
