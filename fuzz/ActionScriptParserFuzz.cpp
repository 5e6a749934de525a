// The action-script parser on arbitrary scripts: reading commands with block
// control, createfile bodies and argument tokens, the line count and
// command list, and the download pre-pass. Nothing but a syntax error may
// be thrown; each command read moves the cursor forward; the line count
// and the command list agree; tokens split the same way with quotes kept
// or removed. Conditions are answered from the condition's length, and
// parameters added without substitution, so no engine is needed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actions/items/ActionParameterTable.h"
#include "actions/script/MirrorDownloadActionParser.h"

namespace {

template <typename Base>
class LengthConditions : public Base {
public:
    bool EvaluateCondition(ConstData condition) override { return condition.Length() % 3 != 0; }
};

class FuzzPrePass : public LengthConditions<MirrorDownloadActionParser> {
protected:
    void ProcessParameterCommand() override { parameters.Add(GetArgument(), false); }

public:
    ActionParameterTable parameters;
};

// The tokens of the argument with and without quotes: the same count, and
// each kept token without its quotes is the plain one.
void CheckTokens(ActionShellParser& parser) {
    std::vector<std::string> kept;
    for (const char* t = parser.FirstArgumentToken(true); t; t = parser.NextArgumentToken(true)) kept.emplace_back(t);
    size_t i = 0;
    for (const char* t = parser.FirstArgumentToken(false); t; t = parser.NextArgumentToken(false), ++i) {
        if (i >= kept.size() || std::strchr(t, '"')) std::abort();
        std::string unquoted;
        for (char c : kept[i]) {
            if (c != '"') unquoted += c;
        }
        if (unquoted != t) std::abort();
    }
    if (i != kept.size()) std::abort();
}

// Runs the script as the running action reads it; the class name of the
// syntax error that ended it, or "".
std::string Walk(ConstData script) {
    LengthConditions<ActionShellParser> parser;
    uint32_t lineCount = 0;
    try {
        for (;;) {
            const byte* before = script.Start();
            const uint32_t length = script.Length();
            if (!parser.GetCommand(script)) break;
            if (script.Length() >= length || script.Start() <= before) std::abort();
            bool downloadLine = false;
            if (parser.ProcessBlockControl(script, lineCount, downloadLine)) continue;
            CheckTokens(parser);
            if (parser.GetCommandType() == ActionShellParser::CreateFileUntil) parser.SkipCreateFile(script, lineCount);
        }
    } catch (const ActionSyntaxError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const ConstData script(data, static_cast<uint32_t>(size));
    Walk(script);

    std::string countError, listError;
    uint32_t count = 0;
    std::vector<std::string> lines;
    try {
        count = ActionShellParser::GetNumberOfActionLines(script);
    } catch (const ActionSyntaxError& error) {
        countError = error.what();
    }
    try {
        ActionShellParser::BuildCommandLineList(script, lines);
    } catch (const ActionSyntaxError& error) {
        listError = error.what();
    }
    if (countError != listError) std::abort();
    if (countError.empty() && lines.size() != count) std::abort();

    FuzzPrePass prePass;
    DownloadList list;
    WinVersion required;
    try {
        const bool any = prePass.BuildMirrorDownloadList(script, list, required);
        if (any != (list.GetCount() != 0)) std::abort();
    } catch (const ActionSyntaxError&) {
        // A syntax error is the parser's one way to refuse a script.
    }
    return 0;
}
