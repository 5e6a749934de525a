// Outside texts that reach the relevance engine through the agent's readers:
// property question texts (read line by line into answers) and texts with
// relevance in braces (substitution). The built engine library is loaded
// from the build tree beside this program (<build>/lib/libEngine.so) and
// evaluates over a context that reads nothing and interrupts long work.
// Every answer line must stay one line: no CR or LF inside it.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "evaluation/AdviceListReceiver.h"
#include "evaluation/QidReceiver.h"
#include "evaluation/RawInspectorEvaluator.h"
#include "evaluation/RelevanceSubstitution.h"
#include "foundation/streams/LineMaker.h"

namespace {

class BoundedContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() override { return ++m_ticks < cMaxTicks; }
    void ThrowInterruptingEvent() override { throw InspectorInterruption(); }
    void Restart() { m_ticks = 0; }

private:
    static constexpr uint32_t cMaxTicks = 20000;
    uint32_t m_ticks = 0;
};

// Checks that no answer line holds a line break byte.
class AnswerLines : public LineReceiver {
public:
    void Receive(ConstData text) override {
        for (uint32_t i = 0; i < text.Length(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') __builtin_trap();
        }
    }
};

bool BindEngine() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/lib/libEngine.so";
    return RawInspectorEvaluator::LoadEngine(FileLocation(path.c_str()), "libEngine.so");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = BindEngine();
    if (!bound) __builtin_trap();
    static BoundedContext context;
    context.Restart();
    AdviceListReceiver::context = &context;
    ConstData input(data, static_cast<uint32_t>(size));

    AnswerLines answers;
    QidReceiver questions(answers, &context, 1024);
    LineMaker maker(questions);
    StartReceiveAndEnd(maker, input);

    context.Restart();
    Stringy out;
    (void)RelevanceSubstitution::SubstituteStrings(reinterpret_cast<const char*>(data), size, out);
    return 0;
}
