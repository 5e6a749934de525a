// The page instruction filter on arbitrary bytes, in both modes: the output
// (or the exception) is the same whether the page comes whole, in pieces of
// a size the input chooses, or split once at a position it chooses, and it
// equals a plain model of the grammar (an instruction runs from "<?" to the
// first "?>" whose '?' lies two bytes or more after the '<'). The same bytes
// as a UI link: an accepted page name never leaves the cache folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/StringReceiver.h"
#include "uilink/pages/PreprocessRelevance.h"
#include "uilink/pages/ProcessingInstructionErrors.h"
#include "uilink/pages/ProcessingInstructionEvaluator.h"
#include "uilink/pages/ProcessingInstructionReceiver.h"

namespace {

class Echo : public ProcessingInstructionEvaluator {
public:
    Echo() : ProcessingInstructionEvaluator("e") { Register(""); }
    void Evaluate(const std::string& input, DataReceiver& output, size_t textStart, size_t textEnd) override {
        output.Receive(ConstData("[" + input.substr(textStart, textEnd - textStart) + "]"));
    }
};

class Broken : public ProcessingInstructionEvaluator {
public:
    Broken() : ProcessingInstructionEvaluator("b") {}
    void Evaluate(const std::string&, DataReceiver&, size_t, size_t) override {
        throw ProcessingInstructionSyntaxException();
    }
};

std::string Filter(const std::vector<std::string>& pieces, bool tolerant) {
    std::string out;
    StringReceiver sink(out);
    ProcessingInstructionReceiver filter(sink, tolerant);
    try {
        filter.Start();
        for (const std::string& piece : pieces) filter.Receive(ConstData(piece));
        filter.ReceiveEnd();
    } catch (const DebuggableException& error) {
        return std::string("!") + error.what();
    }
    return out;
}

// The grammar written plainly.
std::string Model(const std::string& page, bool tolerant) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t open = page.find("<?", at);
        if (open == std::string::npos) return out + page.substr(at);
        out += page.substr(at, open - at);
        const size_t close = page.find("?>", open + 2);
        if (close == std::string::npos) {
            if (!tolerant) return "!Unclosed Processing Instruction: Found <? but did not find ?>.";
            return out + "&lt;Improperly formatted processing instructions.&gt;";
        }
        const std::string instruction = page.substr(open, close + 2 - open);
        const size_t nameEnd = instruction.find_first_of(" \r\n\t?", 2);
        const std::string name = instruction.substr(2, nameEnd - 2);
        const size_t textEnd = instruction.size() - 2;
        if (name == "e" || name.empty()) {
            out += "[" + instruction.substr(nameEnd, textEnd > nameEnd ? textEnd - nameEnd : 0) + "]";
        } else if (name == "b") {
            if (!tolerant) return "!Found Processing Instruction that did not start with <? (failed assertion).";
            out += "&lt;Processing instruction syntax error.&gt;";
        } else {
            out += instruction;
        }
        at = close + 2;
    }
}

void CheckLink(const std::string& href) {
    std::string name = "\x01unchanged";
    ParseHref(href, name);
    if (name == "\x01unchanged" || name.empty()) return;
    if (name[0] == '.') std::abort();
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == '-' || c == '.' || c == '_';
        if (!plain) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    static Echo echo;
    static Broken broken;
    const size_t step = 1 + data[0] % 17;
    const std::string page(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t split = page.empty() ? 0 : data[1] % (page.size() + 1);

    std::vector<std::string> steps;
    for (size_t at = 0; at < page.size(); at += step) steps.push_back(page.substr(at, step));
    for (bool tolerant : {true, false}) {
        const std::string whole = Filter({page}, tolerant);
        if (whole != Model(page, tolerant)) std::abort();
        if (Filter(steps, tolerant) != whole) std::abort();
        if (Filter({page.substr(0, split), page.substr(split)}, tolerant) != whole) std::abort();
    }
    CheckLink(page);
    CheckLink("cid:load?page=" + page);
    return 0;
}
