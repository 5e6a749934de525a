#include "evaluation/RelevanceSubstitution.h"

#include <cstdlib>
#include <cstring>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/exceptions/ExpressionFailure.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/loading/RawInspectorEvaluator.h"

using R = RawInspectorEvaluator;

namespace {

ConstData Span(const char* begin, const char* end) {
    return ConstData(reinterpret_cast<const byte*>(begin), reinterpret_cast<const byte*>(end));
}

// Reset, start, the whole expression, end; then close and coerce to
// "string". Throws what the engine throws; false when the receiver did not
// take the text.
bool Prepare(const char* expression, unsigned long length, StringGuardReceiver& receiver) {
    receiver.Reset();
    receiver.Start();
    receiver.Receive(Span(expression, expression + length));
    receiver.ReceiveEnd();
    if (!receiver.Enabled()) return false;
    receiver.CloseExpression();
    if (!receiver.Enabled() || !receiver.Started()) return false;
    R::Coerce_Inspector_Expression(receiver.Handle(), "string", "string");
    return true;
}

}  // namespace

bool RelevanceSubstitution::EvaluateRelevanceAsString(const char* expression, unsigned long length, Stringy& out) {
    EvaluationHooks::The().SampleProcessTable();
    bool evaluated = false;
    // Every failure of an evaluation, the engine's or ours, running out of
    // memory among them, is a false result; the caller reports it.
    TryExpressionStep(
        [&] {
            StringGuardReceiver receiver(AdviceListReceiver::context);
            if (!Prepare(expression, length, receiver)) return;
            std::string values;
            for (const void* v = R::First_Value_Of_Inspector_Expression(receiver.Handle()); v;
                 v = R::Next_Value_Of_Inspector_Expression(receiver.Handle())) {
                auto value = static_cast<const InspectorStringValue*>(v);
                values.append(value->bytes, value->length);
            }
            out += ConstData(values);
            evaluated = true;
        },
        [] {});
    return evaluated;
}

bool RelevanceSubstitution::EvaluateRelevanceAsString(const char* expression, unsigned long length,
                                                      StringGuardReceiver& receiver, ExpressionMessageMaker& messages) {
    bool coercing = false;
    bool prepared = false;
    TryExpressionStep(
        [&] {
            receiver.Reset();
            receiver.Start();
            receiver.Receive(Span(expression, expression + length));
            receiver.ReceiveEnd();
            receiver.CloseExpression();
            if (!receiver.Enabled() || !receiver.Started()) {
                messages.Reset();
                try {
                    throw ParsingFailure();
                } catch (const ParsingFailure&) {
                    messages.HandleParsingException();
                }
                return;
            }
            coercing = true;
            R::Coerce_Inspector_Expression(receiver.Handle(), "string", "string");
            prepared = true;
        },
        [&] {
            if (coercing) {
                messages.HandleCoercionException();
            } else {
                messages.HandleParsingException();
            }
        });
    return prepared;
}

bool RelevanceSubstitution::SubstituteStrings(const char* text, unsigned long length, Stringy& out) {
    ContentEvaluationTimer timer("Relevance Substitution", static_cast<const MessageLocation*>(nullptr));
    const char* end = text + length;
    const char* segment = text;
    const char* p = text;
    std::string expression;
    while (length > 0 && p < end - 1) {
        if (*p != '{') {
            ++p;
            continue;
        }
        if (p[1] == '{') {
            out += Span(segment, p + 1);
            p += 2;
            segment = p;
            continue;
        }
        out += Span(segment, p);
        ++p;
        expression.clear();
        for (;;) {
            if (p == end) return false;
            if (*p != '}') {
                expression += *p++;
                continue;
            }
            if (p + 1 < end && p[1] == '}') {
                expression += '}';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        if (!EvaluateRelevanceAsString(expression.data(), expression.size(), out)) return false;
        segment = p;
    }
    out += Span(segment, end);
    return true;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Walks one argument from source; writes it to destination when given.
// Returns the position behind it, and sets length to its byte count and
// valid to false when a quoted section is still open at the end.
const char* WalkArg(char* destination, const char* source, size_t& length, bool& valid) {
    length = 0;
    valid = true;
    const char* p = source;
    auto put = [&](char c) {
        if (destination) destination[length] = c;
        ++length;
    };
    bool quoted = false;
    while (*p) {
        if (!quoted) {
            if (IsBlank(*p)) break;
            if (*p == '"') {
                quoted = true;
                ++p;
                continue;
            }
            put(*p++);
            continue;
        }
        if (p[0] == '\\' && p[1] == '"') {
            put('"');
            p += 2;
            continue;
        }
        if (*p == '"') {
            quoted = false;
            ++p;
            continue;
        }
        put(*p++);
    }
    if (quoted) valid = false;
    if (destination) destination[length] = '\0';
    return p;
}

}  // namespace

const char* CopyArg(char* destination, const char* source) {
    size_t length = 0;
    bool valid = true;
    return WalkArg(destination, source, length, valid);
}

char** RelevanceSubstitution::ConvertToArgv(const char* commandLine) {
    if (!commandLine) return nullptr;
    size_t count = 0;
    for (const char* p = SkipBlanks(commandLine); *p; p = SkipBlanks(p)) {
        size_t length = 0;
        bool valid = true;
        p = WalkArg(nullptr, p, length, valid);
        if (!valid) return nullptr;
        ++count;
    }
    if (count == 0) return nullptr;
    char** argv = static_cast<char**>(std::malloc((count + 1) * sizeof(char*)));
    if (!argv) return nullptr;
    size_t made = 0;
    for (const char* p = SkipBlanks(commandLine); *p; p = SkipBlanks(p)) {
        size_t length = 0;
        bool valid = true;
        WalkArg(nullptr, p, length, valid);
        argv[made] = static_cast<char*>(std::malloc(length + 1));
        if (!argv[made]) {
            for (size_t i = 0; i < made; ++i) std::free(argv[i]);
            std::free(argv);
            return nullptr;
        }
        p = CopyArg(argv[made], p);
        ++made;
    }
    argv[made] = nullptr;
    return argv;
}
