#include "engine/Lexer.h"

#include <cstring>

#include "engine/EngineInterface.h"

namespace engine {

namespace {

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsOperatorChar(char c) { return std::strchr("=!<>&+-*/", c) != nullptr && c != '\0'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* const cOperatorWords[] = {"and", "or", "not", "of", "whose", "exists", "contains", "with", "mod", "as"};

bool IsOperatorWord(const std::string& word) {
    for (const char* candidate : cOperatorWords) {
        if (word == candidate) return true;
    }
    return false;
}

const char* const cOperators[] = {"=", "!=", "<", "<=", ">", ">=", "&", "+", "-", "*", "/"};

}  // namespace

void Tokenize(const std::string& text, std::vector<Token>& out) {
    out.clear();
    size_t i = 0;
    const size_t n = text.size();
    uint32_t wordsInRow = 0;
    while (i < n) {
        char c = text[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        if (IsDigit(c)) {
            uint64_t value = 0;
            size_t start = i;
            while (i < n && IsDigit(text[i])) {
                uint64_t digit = static_cast<uint64_t>(text[i] - '0');
                if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) throw IntegerConstantTooLarge();
                value = value * 10 + digit;
                ++i;
            }
            // "12ab" is neither a number nor a word.
            if (i < n && IsWordChar(text[i])) throw UnexpectedCharacter();
            out.push_back({TokenKind::Integer, text.substr(start, i - start), static_cast<int64_t>(value)});
            wordsInRow = 0;
            continue;
        }
        if (IsWordChar(c)) {
            size_t start = i;
            while (i < n && IsWordChar(text[i])) ++i;
            if (i - start > cMaxWordLength) throw WordTooLong();
            std::string word = text.substr(start, i - start);
            for (char& w : word) {
                if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
            }
            // The words of the language's own operators end a phrase.
            if (IsOperatorWord(word)) {
                wordsInRow = 0;
            } else if (++wordsInRow > cMaxPhraseWords) {
                throw PhraseTooLong();
            }
            out.push_back({TokenKind::Word, std::move(word), 0});
            continue;
        }
        wordsInRow = 0;
        if (c == '"') {
            std::string value;
            ++i;
            for (;;) {
                if (i >= n) throw UnfinishedStringConstant();
                char s = text[i];
                if (s == '"') {
                    ++i;
                    break;
                }
                if (s == '%') {
                    if (i + 2 >= n) throw StringEncodingError();
                    int high = HexValue(text[i + 1]);
                    int low = HexValue(text[i + 2]);
                    if (high < 0 || low < 0) throw StringEncodingError();
                    value += static_cast<char>(high * 16 + low);
                    i += 3;
                } else {
                    value += s;
                    ++i;
                }
                if (value.size() > cMaxStringConstantLength) throw StringConstantTooLong();
            }
            out.push_back({TokenKind::String, std::move(value), 0});
            continue;
        }
        if (c == '(') {
            out.push_back({TokenKind::Open, "(", 0});
            ++i;
            continue;
        }
        if (c == ')') {
            out.push_back({TokenKind::Close, ")", 0});
            ++i;
            continue;
        }
        if (c == ';') {
            out.push_back({TokenKind::Semicolon, ";", 0});
            ++i;
            continue;
        }
        if (IsOperatorChar(c)) {
            size_t start = i;
            while (i < n && IsOperatorChar(text[i])) ++i;
            std::string op = text.substr(start, i - start);
            bool known = false;
            for (const char* candidate : cOperators) known = known || op == candidate;
            if (!known) throw InvalidOperator();
            out.push_back({TokenKind::Operator, std::move(op), 0});
            continue;
        }
        throw UnexpectedCharacter();
    }
    out.push_back({TokenKind::End, "", 0});
}

}  // namespace engine
