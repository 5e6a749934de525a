// Fingerprints: a fingerprint is a 128-bit digest of an expression's text,
// every input its evaluation observed and the values it delivered, so equal
// fingerprints mean equal results. The engine remembers, for each
// fingerprint it handed out, the text's digest and the inputs; asking
// whether a fingerprint "seems unchanged" observes those inputs again.
// {0, 1, 1, 1} is never produced and always "changed"; so is a fingerprint
// the engine does not know (one from an earlier process). One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "engine/Observations.h"

namespace engine {

// FNV-1a over 64 bits, two streams with different seeds.
class Digest {
public:
    void Add(const void* bytes, size_t count);
    void Add(const std::string& text) {
        Add(text.data(), text.size());
        AddNumber(text.size());
    }
    void AddNumber(uint64_t number) { Add(&number, sizeof number); }
    uint64_t First() const { return m_first; }
    InspectionFingerprint Fingerprint() const;

private:
    uint64_t m_first = 0xcbf29ce484222325ULL;
    uint64_t m_second = 0x84222325cbf29ce4ULL;
};

// The remembered fingerprints; the oldest are forgotten together beyond
// this many.
constexpr size_t cMaxRememberedFingerprints = 8192;

void Remember(const InspectionFingerprint& fingerprint, uint64_t textDigest, const std::vector<Input>& inputs);

// True when the fingerprint is known (and, given a text digest, was made
// for that text) and every input it recorded is observed as before. A
// failing observation counts as a change; InspectorInterruption passes.
bool SeemsUnchanged(const InspectionFingerprint& fingerprint, InspectorContext* context, const uint64_t* textDigest);

// Forgets every fingerprint (tests).
void ForgetFingerprints();

}  // namespace engine
