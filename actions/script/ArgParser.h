// ArgParser: splits a command's argument into blank-separated tokens, in
// place. Double quotes group blanks into a token: a"b c"d is one token. The
// text belongs to the caller and must stay alive and unchanged by others
// while its tokens are read; the parser writes NULs into it and, without
// keepQuotes, removes quote characters from it. One thread per object.
//
// White space is space, tab, backspace (0x08), LF and CR; 0x0B is not. A
// quote left open runs to the end of the text. Two quotes in a row make an
// empty token (a token, not a missing one).
#pragma once

class ArgParser {
public:
    static constexpr bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\n' || c == '\r'; }

    // Starts on text and returns its first token, or null when the text is
    // null or holds only white space. With keepQuotes the quote characters
    // stay in the tokens; without it they are removed.
    const char* GetFirstArg(char* text, bool keepQuotes);
    // The next token, or null when none is left.
    const char* GetNextArg(bool keepQuotes);

private:
    // Where the next token's search starts; null when no token is left.
    char* m_next = nullptr;
};
