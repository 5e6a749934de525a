// TextTokens: the tokens of a text, taken with quotes removed from a copy
// of it, for the command handlers that read their substituted argument
// word by word. The copy is the object's own: the tokens stay valid while
// it lives. One thread.
#pragma once

#include <string>

#include "actions/script/ArgParser.h"
#include "foundation/bytes/ConstData.h"

class TextTokens {
public:
    explicit TextTokens(ConstData text) : m_text(MakeString(text)) {}
    // The first token; null when there is none.
    const char* First() { return m_tokens.GetFirstArg(m_text.data(), false); }
    // The token after the last one given; null at the end.
    const char* Next() { return m_tokens.GetNextArg(false); }

private:
    std::string m_text;
    ArgParser m_tokens;
};
