// Outside texts that reach the relevance engine through the agent's readers:
// property question texts (read line by line into answers) and texts with
// relevance in braces (substitution). The built engine library is loaded
// from the build tree beside this program (<build>/lib/libEngine.so) and
// evaluates over a context that reads nothing and interrupts long work.
// Every answer line must stay one line: no CR or LF inside it.
#include <cstdint>
#include <string>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/questions/QidReceiver.h"
#include "evaluation/RelevanceSubstitution.h"
#include "foundation/streams/LineMaker.h"
#include "fuzz/BuiltEngine.h"

namespace {

// Checks that no answer line holds a line break byte.
class AnswerLines : public LineReceiver {
public:
    void Receive(ConstData text) override {
        TrapOnLineBreak(text);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = LoadBuiltEngine();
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
