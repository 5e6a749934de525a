// The relevance engine's parser on arbitrary text, then evaluation of what
// parses over a context that reads nothing but a fixed clock, zone, boot
// time, version and user, and interrupts long work: every refusal must be
// one of the engine's exceptions, never a crash.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "engine/Expression.h"

namespace {

// Ends an evaluation after a bounded amount of work (the language can ask
// for a lot: "whose" inside "whose" over long lists).
class BoundedContext : public InspectorContext,
                       public InspectorInterrupter,
                       public InspectorClockContext,
                       public InspectorClientContext {
public:
    bool TooSoon() override { return ++m_ticks < cMaxTicks; }
    int64_t CtxNow() override { return 1798388604500000; }
    // Zones that change with the instant, extreme ones among them.
    int32_t CtxLocalZoneOffset(int64_t instant) override {
        return static_cast<int32_t>((instant / 3600000000) % 2 == 0 ? -50400 : 50400);
    }
    int64_t CtxApparentServerTime() override { return INT64_MAX; }
    bool CtxBootTime(int64_t& instant) override {
        instant = INT64_MIN;
        return true;
    }
    const char* CtxClientVersion() override { return "7.1.8.13"; }
    bool CtxCurrentUser(char* out, uint32_t size) override {
        if (size < 6) return false;
        std::memcpy(out, "alice", 6);
        return true;
    }
    void ThrowInterruptingEvent() override { throw InspectorInterruption(); }
    void Restart() { m_ticks = 0; }

private:
    static constexpr uint32_t cMaxTicks = 20000;
    uint32_t m_ticks = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BoundedContext context;
    context.Restart();
    const char* text = reinterpret_cast<const char*>(data);
    InspectorExpression expression(&context);
    try {
        // The text arrives in two pieces, cut where its first byte says.
        size_t cut = size ? data[0] % (size + 1) : 0;
        expression.AddText(text, static_cast<uint32_t>(cut));
        expression.AddText(text + cut, static_cast<uint32_t>(size - cut));
        expression.EndText();
        InspectorSpan type = {nullptr, nullptr};
        expression.PrecoercionTypeName(&type);
        (void)expression.IsPlural();
        expression.Coerce("string");
        InspectionFingerprint fingerprint = {};
        for (const void* value = expression.First(&fingerprint); value; value = expression.Next(&fingerprint)) {
            const auto* pair = static_cast<const InspectorStringValue*>(value);
            if (pair->length && !pair->bytes) __builtin_trap();
        }
        (void)expression.SeemsUnchanged(fingerprint);
    } catch (const DebuggableException&) {
        // Refused text and failed evaluations are valid outcomes.
    } catch (const std::bad_alloc&) {
        // The language's throw form can raise it.
    }
    return 0;
}
