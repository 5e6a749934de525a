// The process's cryptographic state as the relevance engine sees it: what
// the FIPS decision asked of the OpenSSL set-up and how it went, and the
// report-encryption state the report subsystem records. FipsContextFacet is
// the engine's view of it (the EvalFipsContext facet of the agent's context).
// No lock: the state is written on the main thread and the engine reads it
// there while it evaluates.
#pragma once

#include "engine/EngineInterface.h"

// Records the mode last asked of InitializeOpenSSL and its failure message
// (empty or null after success). The text is copied.
void SetEvalFipsContext(bool fips, const char* text);
// Records the report-encryption state: (false, false, empty) for reports sent
// unencrypted, (true, true, empty) once the encryption certificate was
// loaded, (false, true, message) when encryption was wanted and failed. The
// text is copied; the report context is known from the first call on.
void SetEncryptReportContext(bool encrypted, bool wanted, const char* text);

// Fills the record (engine/InspectorCryptoRecords.h): FIPS mode in force as
// OpenSSL reports it now, and the recorded state. The report fields and
// their text pointer are written only when the report context is known. The
// text pointers stay valid until the next Set call.
void GetEvalFipsData(InspectorFipsData& data);

// Forgets everything recorded (tests).
void ResetEvalFipsContextForTesting();

class FipsContextFacet : public virtual EvalFipsContext {
public:
    void GetFipsData(InspectorFipsData& data) override { GetEvalFipsData(data); }
};
