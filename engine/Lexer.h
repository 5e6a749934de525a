// Lexer: cuts the text of a relevance expression into tokens: words,
// integer and string constants (with %XX escapes decoded), parentheses,
// ";" and the operators. Limits keep hostile text bounded. Throws the
// engine's parsing exceptions. A value; one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class TokenKind { Word, Integer, String, Open, Close, Semicolon, Operator, End };

struct Token {
    TokenKind kind;
    std::string text;   // the word (lower-cased), decoded string or operator
    int64_t number = 0;
};

constexpr uint32_t cMaxWordLength = 64;
constexpr uint32_t cMaxStringConstantLength = 4096;
// Words in a row without an operator, an operator word ("and", "of", ...)
// or a constant between them.
constexpr uint32_t cMaxPhraseWords = 16;

// WordTooLong, PhraseTooLong, StringConstantTooLong, UnfinishedStringConstant,
// StringEncodingError, IntegerConstantTooLarge, InvalidOperator,
// UnexpectedCharacter.
void Tokenize(const std::string& text, std::vector<Token>& out);

}  // namespace engine
