// Question documents from outside (question files, console lines) through
// the questioner and its asker: the answer document must be the same however
// the text is cut, and no answer, error or copied line may hold a line break
// byte. The built engine library beside this program (<build>/lib) answers,
// over a context that reads nothing and interrupts long work.
#include <cstdint>
#include <string>

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/streams/LineMaker.h"
#include "fuzz/BuiltEngine.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"

namespace {

class Document : public LineReceiver {
public:
    void Receive(ConstData text) override {
        TrapOnLineBreak(text);
        out.append(text.Chars(), text.Length());
    }
    void ReceiveLineBreak(Range<uint32_t>) override { out += '\n'; }
    std::string out;
};

std::string Answer(BoundedContext& context, ConstData input, uint32_t step, bool evaluate) {
    context.Restart();
    Document out;
    quzGuardReceiver guard(&context, true);
    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    QuestionAsker asker;
    Questioner questioner;
    questioner(out, asker(out, guard, messages, true, false, evaluate, false));
    LineMaker lines(questioner);
    lines.Start();
    for (uint32_t at = 0; at < input.Length(); at += step) {
        const uint32_t length = input.Length() - at < step ? input.Length() - at : step;
        lines.Receive(ConstData(input.Start() + at, length));
    }
    lines.ReceiveEnd();
    return out.out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = LoadBuiltEngine();
    if (!bound) __builtin_trap();
    if (size < 1 || size > 4096) return 0;
    static BoundedContext context;
    const uint32_t step = 1 + data[0] % 17;
    const bool evaluate = data[0] & 0x80;
    const ConstData input(data + 1, static_cast<uint32_t>(size - 1));
    if (Answer(context, input, input.Length() ? input.Length() : 1, evaluate) != Answer(context, input, step, evaluate))
        __builtin_trap();
    return 0;
}
