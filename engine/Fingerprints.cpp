#include "engine/Fingerprints.h"

#include <unordered_map>

namespace engine {

namespace {

constexpr uint64_t cPrime = 0x100000001b3ULL;

struct Key {
    uint32_t words[4];
    bool operator==(const Key& other) const { return std::memcmp(words, other.words, sizeof words) == 0; }
};

struct KeyHash {
    size_t operator()(const Key& key) const {
        return (static_cast<size_t>(key.words[0]) << 32 ^ key.words[1]) ^ (static_cast<size_t>(key.words[2]) << 16) ^
               key.words[3];
    }
};

struct Remembered {
    uint64_t textDigest;
    std::vector<Input> inputs;
};

std::unordered_map<Key, Remembered, KeyHash>& Memory() {
    static std::unordered_map<Key, Remembered, KeyHash> memory;
    return memory;
}

Key KeyOf(const InspectionFingerprint& fingerprint) {
    Key key;
    std::memcpy(key.words, fingerprint.words, sizeof key.words);
    return key;
}

}  // namespace

void Digest::Add(const void* bytes, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        m_first = (m_first ^ p[i]) * cPrime;
        m_second = (m_second ^ p[i]) * cPrime;
        m_second ^= m_second >> 29;
    }
}

InspectionFingerprint Digest::Fingerprint() const {
    InspectionFingerprint fingerprint = {{static_cast<uint32_t>(m_first), static_cast<uint32_t>(m_first >> 32),
                                          static_cast<uint32_t>(m_second), static_cast<uint32_t>(m_second >> 32)}};
    // The agent's mark of a guard never evaluated is never a real fingerprint.
    if (fingerprint == cUnevaluatedFingerprint) fingerprint.words[0] = 0x80000000u;
    return fingerprint;
}

void Remember(const InspectionFingerprint& fingerprint, uint64_t textDigest, const std::vector<Input>& inputs) {
    auto& memory = Memory();
    Key key = KeyOf(fingerprint);
    auto found = memory.find(key);
    if (found != memory.end()) {
        // Equal fingerprints record equal inputs; nothing to store again.
        return;
    }
    if (memory.size() >= cMaxRememberedFingerprints) memory.clear();
    memory.emplace(key, Remembered{textDigest, inputs});
}

bool SeemsUnchanged(const InspectionFingerprint& fingerprint, InspectorContext* context, const uint64_t* textDigest) {
    if (fingerprint == cUnevaluatedFingerprint) return false;
    auto& memory = Memory();
    auto found = memory.find(KeyOf(fingerprint));
    if (found == memory.end()) return false;
    if (textDigest && found->second.textDigest != *textDigest) return false;
    for (const Input& input : found->second.inputs) {
        try {
            if (Observe(context, input.kind, input.key, false) != input.observed) return false;
        } catch (const InspectorInterruption&) {
            throw;
        } catch (...) {
            // An input that can no longer be observed has changed.
            return false;
        }
    }
    return true;
}

void ForgetFingerprints() { Memory().clear(); }

}  // namespace engine
