// InspectorExpression: the engine's expression handle. It collects the text
// in pieces, parses it when the text ends, takes a coercion, and delivers the
// values one at a time, each as the record its coercion names, accumulating
// the fingerprint as it goes. The handle owns the value records it returns;
// each is valid until the next call on the handle. The handle is reused
// after Reset with its buffers kept. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "engine/Fingerprints.h"
#include "engine/Observations.h"
#include "engine/Syntax.h"

// Text longer than this is refused (ParsingFailure) as it arrives.
constexpr size_t cMaxExpressionText = 1 << 20;

struct __attribute__((visibility("hidden"))) InspectorExpression {
public:
    explicit InspectorExpression(InspectorContext* context);

    void AddText(const char* bytes, uint32_t count);
    // Parses the text; parsing exceptions pass.
    void EndText();
    // "boolean", "string", "html", "integer" or the precoercion type name;
    // ConversionHasWrongType for any other, or one the values cannot take.
    void Coerce(const char* typeName);
    // Evaluates and gives the first value (null when there is none); with a
    // fingerprint, also writes the fingerprint of what was delivered so far.
    const void* First(InspectionFingerprint* fingerprint);
    const void* Next(InspectionFingerprint* fingerprint);
    bool SeemsUnchanged(const InspectionFingerprint& fingerprint);
    void Reset();
    bool IsPlural() const;
    void PrecoercionTypeName(InspectorSpan* span) const;

private:
    enum class Coercion : uint8_t { None, Boolean, String, Html, Integer };

    const engine::Node& Tree() const;
    const void* Deliver(InspectionFingerprint* fingerprint);

    InspectorContext* m_context;
    InspectorInterrupter* m_interrupter;
    std::string m_text;
    std::unique_ptr<engine::Node> m_tree;
    uint64_t m_textDigest = 0;
    Coercion m_coercion = Coercion::None;
    std::vector<engine::Value> m_values;
    size_t m_next = 0;
    std::vector<engine::Input> m_inputs;
    engine::Digest m_delivered;
    std::string m_current;
    InspectorStringValue m_stringValue = {nullptr, 0};
    uint8_t m_booleanValue = 0;
    int64_t m_integerValue = 0;
};
