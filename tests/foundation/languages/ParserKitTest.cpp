/*
 * Drives the lexers, the single lexemes and the parser engine with small made-up languages and
 * compares what they report with expected lists. On the lexing side a lexer picks a lexeme by its
 * first byte, the lexeme reports to a RecordingAcceptor, and Lex returns the recorded lines, so
 * that feeding a text whole or byte by byte can be compared. On the parsing side Parse feeds
 * symbols to a parser over a tiny grammar, whose productions call a Recorder when they are
 * completed. The order of the recorded actions then shows which production was taken and when.
 */
#include "foundation/bytes/Ascii.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/Grammar.h"
#include "foundation/languages/Lexemes.h"
#include "foundation/languages/Lexer.h"
#include "foundation/languages/Parser.h"
#include "foundation/containers/TokenTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The end is exclusive: "ab" at the start of a text shows as 0-2.
std::string Span(LexemeRange r) { return std::to_string(r.begin) + "-" + std::to_string(r.end); }

// A non-negative fixed decimal as digits, a point and the fraction without
// its trailing zeros.
std::string DecimalText(FixedDecimal value) {
    // The whole parts met in these tests go up to 10^13, which fits the 64 bits that
    // std::to_string can take.
    std::string whole = std::to_string(static_cast<uint64_t>(value / cFixedDecimalOne));
    FixedDecimal fraction = value % cFixedDecimalOne;
    if (fraction == 0) return whole;
    std::string digits;
    // Takes one digit per weight, from tenths down. For 0.25 the first step writes 2 and leaves
    // 0.05, the second writes 5 and leaves nothing, which ends the loop before a trailing zero is
    // written. Zeros inside the fraction, as in 0.000249, are kept because the remainder is still
    // above zero.
    for (FixedDecimal weight = cFixedDecimalOne / 10; weight > 0 && fraction > 0; weight /= 10) {
        digits += static_cast<char>('0' + static_cast<int>(fraction / weight));
        fraction %= weight;
    }
    return whole + "." + digits;
}

// Writes down every report of every lexeme kind as one line of text.
class RecordingAcceptor : public CharacterLexemeAcceptor,
                          public WordLexemeAcceptor,
                          public ReservedWordAcceptor<int>,
                          public NumeralLexemeAcceptor,
                          public DecimalNumeralLexemeAcceptor,
                          public TextLexemeAcceptor,
                          public EndLexemeAcceptor {
public:
    // In the order of the reports. Reset adds a line and clears nothing, so events from before a
    // second Start stay visible.
    std::vector<std::string> events;
    std::string text;  // the pieces of the text lexemes, joined

    void Reset() override { events.push_back("reset"); }
    void AcceptEnd(uint32_t position) override { events.push_back("end " + std::to_string(position)); }
    void AcceptCharacter(LexemeRange r, unsigned char c) override {
        events.push_back("char " + Span(r) + " " + std::string(1, static_cast<char>(c)));
    }
    void AcceptWord(LexemeRange r, ConstData word) override { events.push_back("word " + Span(r) + " " + MakeString(word)); }
    void AcceptWordOverflow(LexemeRange r) override { events.push_back("overflow " + Span(r)); }
    void AcceptReservedWord(LexemeRange r, int value) override {
        events.push_back("reserved " + Span(r) + " " + std::to_string(value));
    }
    void AcceptOrdinaryWord(LexemeRange r, ConstData word) override {
        events.push_back("ordinary " + Span(r) + " " + MakeString(word));
    }
    void AcceptNumeral(LexemeRange r, unsigned long long value) override {
        events.push_back("numeral " + Span(r) + " " + std::to_string(value));
    }
    void AcceptNumeralOverflow(LexemeRange r) override { events.push_back("numeral overflow " + Span(r)); }
    // This overload takes the decimal numerals, which come without a range; the one above takes
    // whole numerals with theirs.
    void AcceptNumeral(FixedDecimal value) override { events.push_back("decimal " + DecimalText(value)); }
    // How many pieces a text arrives in may depend on the chunks, so a piece adds no event. The
    // joined text is written once, at its end, and stays comparable between chunkings.
    void AcceptText(LexemeRange, ConstData piece) override { text += MakeString(piece); }
    void AcceptTextEnd(LexemeRange r) override { events.push_back("text end " + Span(r) + " " + text); }
};

// Letters make words of at most 7 bytes, digits numerals, spaces are
// skipped, '#' starts a text that runs to the end, anything else is a
// character.
class WordLexer : public Lexer {
public:
    explicit WordLexer(RecordingAcceptor& a)
        : Lexer(a),
          m_word(Ascii::Alphabetic(), Data(m_storage, sizeof m_storage), a),
          m_numeral(a),
          m_space(Ascii::WhiteSpace()),
          m_text(ByteSet::All(), a),
          m_character(a) {}

protected:
    Lexeme& ChooseLexeme(unsigned char first) override {
        if (Ascii::Alphabetic().Contains(first)) return m_word;
        if (Ascii::Numeric().Contains(first)) return m_numeral;
        if (Ascii::WhiteSpace().Contains(first)) return m_space;
        // The '#' belongs to the text it starts, since the lexeme accepts every byte: "x#rest"
        // reports "#rest".
        if (first == '#') return m_text;
        return m_character;
    }

private:
    byte m_storage[8];
    WordLexeme m_word;
    NumeralLexeme m_numeral;
    IgnoredTextLexeme m_space;
    TextLexeme m_text;
    CharacterLexeme m_character;
};

// Digits and '.' make decimal numerals, anything else a character.
class DecimalLexer : public Lexer {
public:
    explicit DecimalLexer(RecordingAcceptor& a) : Lexer(a), m_numeral(a), m_character(a) {}

protected:
    // White space is not skipped here, so a blank shows up as a character event.
    Lexeme& ChooseLexeme(unsigned char first) override {
        if (Ascii::Numeric().Contains(first) || first == '.') return m_numeral;
        return m_character;
    }

private:
    DecimalNumeralLexeme m_numeral;
    CharacterLexeme m_character;
};

enum Chunking { whole, byteByByte };

// Runs a text through a fresh lexer and acceptor and returns the events. Byte by byte, a lexeme
// stays open between calls and has to keep its state. An empty text is one empty chunk when whole
// and no chunk at all otherwise, and both must give the same events.
template <typename L>
std::vector<std::string> Lex(const std::string& text, Chunking chunking) {
    RecordingAcceptor acceptor;
    L lexer(acceptor);
    lexer.Start();
    if (chunking == whole) {
        lexer.Receive(ConstData(text));
    } else {
        for (char c : text) lexer.Receive(ConstData(&c, 1u));
    }
    // A lexeme that reaches the end of the text is still open until this call, which closes it and
    // reports the end position.
    lexer.ReceiveEnd();
    return acceptor.events;
}

using Events = std::vector<std::string>;

// Skipped bytes still count in the offsets: in "ab, 12" the blank at 3 leaves no event, yet the
// numeral begins at 4. Leading zeros count in the range but not in the value, so "0007" is 7 over
// 0-4.
TEST(Lexer, ReportsEachLexemeWithItsRange) {
    struct Row {
        const char* text;
        Events expected;
    } rows[] = {
        {"", {"reset", "end 0"}},
        {"ab, 12", {"reset", "word 0-2 ab", "char 2-3 ,", "numeral 4-6 12", "end 6"}},
        {"abc", {"reset", "word 0-3 abc", "end 3"}},
        {"x#rest, 1 2", {"reset", "word 0-1 x", "text end 1-11 #rest, 1 2", "end 11"}},
        {"18446744073709551615", {"reset", "numeral 0-20 18446744073709551615", "end 20"}},
        // 2^64: one lexeme of 20 digits, reported as an overflow.
        {"18446744073709551616 a", {"reset", "numeral overflow 0-20", "word 21-22 a", "end 22"}},
        {"0007", {"reset", "numeral 0-4 7", "end 4"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Lex<WordLexer>(row.text, whole), row.expected);
    }
}

// No text here has a word of 8 or more letters with something after it, because there the outcome
// does depend on the chunks, as the next test shows. "abcdefgh" may stand here, as it overflows
// either way at the end of the text.
TEST(Lexer, ChunkingDoesNotChangeTheLexemes) {
    const char* texts[] = {
        "", "a", "ab cd", "abc,12 ,x", "1 22 333 4444", "12345678901234567890123", "abcdefgh", "w#tail text",
        "  ,,", "a1b2c3",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Lex<WordLexer>(text, whole), Lex<WordLexer>(text, byteByByte));
        EXPECT_EQ(Lex<DecimalLexer>(text, whole), Lex<DecimalLexer>(text, byteByByte));
    }
}

TEST(Lexer, AWordLongerThanItsStorageIsTakenWholeOnlyInOneChunk) {
    // 8 bytes of storage hold words of at most 7 bytes.
    EXPECT_EQ(Lex<WordLexer>("abcdefg ", byteByByte), (Events{"reset", "word 0-7 abcdefg", "end 8"}));
    EXPECT_EQ(Lex<WordLexer>("abcdefgh ", byteByByte), (Events{"reset", "overflow 0-8", "end 9"}));
    // The word begins and ends inside one chunk, so it is reported straight from the input and the
    // storage size does not limit it. The line before has the same storage but must gather single
    // bytes, and the eighth letter is one too many.
    EXPECT_EQ(Lex<WordLexer>("abcdefghij ", whole), (Events{"reset", "word 0-10 abcdefghij", "end 11"}));
    // At the end of the text the word is still open and goes through the storage.
    EXPECT_EQ(Lex<WordLexer>("abcdefgh", whole), (Events{"reset", "overflow 0-8", "end 8"}));
}

TEST(Lexer, StartForgetsAnOpenLexemeAndRestartsOffsets) {
    RecordingAcceptor acceptor;
    WordLexer lexer(acceptor);
    lexer.Start();
    lexer.Receive(ConstData("abc 12"));
    // The 12 is still open at this point and must vanish without a numeral event. The 9 is then
    // reported at 0-1, not at 6-7.
    lexer.Start();
    lexer.Receive(ConstData("9"));
    lexer.ReceiveEnd();
    EXPECT_EQ(acceptor.events, (Events{"reset", "word 0-3 abc", "reset", "numeral 0-1 9", "end 1"}));
}

// A second point ends a numeral and begins the next, so "1.2.3" is 1.2 and 0.3. Digits too small
// to count are cut off without rounding, and a value beyond the limit is held at 10^13, its
// fraction lost, instead of being reported as an overflow.
TEST(Lexemes, DecimalNumeralsAreExact) {
    struct Row {
        const char* text;
        Events expected;
    } rows[] = {
        {"1.2.3", {"reset", "decimal 1.2", "decimal 0.3", "end 5"}},
        {".", {"reset", "decimal 0", "end 1"}},
        {"5.", {"reset", "decimal 5", "end 2"}},
        {".25", {"reset", "decimal 0.25", "end 3"}},
        {"12:30", {"reset", "decimal 12", "char 2-3 :", "decimal 30", "end 5"}},
        {"0.000249", {"reset", "decimal 0.000249", "end 8"}},
        // The 25th fraction digit weighs nothing; 10^13 and above is the limit.
        {"7.1234567890123456789012345", {"reset", "decimal 7.123456789012345678901234", "end 27"}},
        {"123456789012345678.5", {"reset", "decimal 10000000000000", "end 20"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Lex<DecimalLexer>(row.text, whole), row.expected);
        EXPECT_EQ(Lex<DecimalLexer>(row.text, byteByByte), row.expected);
    }
}

// A word lexeme over 4 bytes of storage, lower-cased, looked up in a table.
const TokenTableAssociation<int> cMonths[] = {{"apr", 4}, {"jan", 1}, {"may", 5}, {nullptr, 0}};

class ReservedLexer : public Lexer {
public:
    explicit ReservedLexer(RecordingAcceptor& a)
        : Lexer(a),
          m_table(cMonths),
          m_word(Ascii::Alphabetic(), Data(m_storage, sizeof m_storage), Ascii::LowerCase(), m_table, a),
          m_space(Ascii::WhiteSpace()) {}

protected:
    // Whatever is not a letter goes to the white space lexeme, so the texts for this lexer keep to
    // letters and blanks.
    Lexeme& ChooseLexeme(unsigned char first) override {
        if (Ascii::Alphabetic().Contains(first)) return m_word;
        return m_space;
    }

private:
    byte m_storage[4];
    // Must stay declared before m_word: members are built in this order, and m_word is given the
    // table.
    TokenTable<int> m_table;
    ReservedWordLexeme<int> m_word;
    IgnoredTextLexeme m_space;
};

// The filter runs before the lookup, so "MAY" finds the entry "may". A word not in the table is
// handed over in its filtered form too: "Abc" comes out as "abc".
TEST(Lexemes, ReservedWordsAreLookedUpAfterTheFilter) {
    EXPECT_TRUE(TokenTable<int>(cMonths).Sorted());
    struct Row {
        const char* text;
        Events expected;
    } rows[] = {
        {"MAY", {"reset", "reserved 0-3 5", "end 3"}},
        {"Jan apr", {"reset", "reserved 0-3 1", "reserved 4-7 4", "end 7"}},
        {"Abc", {"reset", "ordinary 0-3 abc", "end 3"}},
        // With a filter there is no fast path: storage of 4 bytes holds 3.
        {"abcd ab", {"reset", "overflow 0-4", "ordinary 5-7 ab", "end 7"}},
        {"abcde", {"reset", "overflow 0-5", "end 5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Lex<ReservedLexer>(row.text, whole), row.expected);
        EXPECT_EQ(Lex<ReservedLexer>(row.text, byteByByte), row.expected);
    }
}

// Works the lexeme by hand through Start, Lex and End, the calls a lexer otherwise makes. One
// lexeme serves the three rows, so Start also has to forget an overflow left by the row before.
TEST(Lexemes, WordOfFourBytesStorageWithoutFilter) {
    RecordingAcceptor acceptor;
    byte storage[4];
    WordLexeme word(Ascii::Alphabetic(), Data(storage, 4u), acceptor);
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {{"abc", "word 0-3 abc"}, {"abcd", "overflow 0-4"}, {"abcde", "overflow 0-5"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        acceptor.events.clear();
        ConstBuffer input{ConstData(row.text)};
        word.Start(0);
        word.Lex(LexemeRange{0, 0}, input);
        // The letters are used up even after an overflow, so the range reported at the end covers
        // the whole word, 0-5 for "abcde".
        EXPECT_TRUE(input.Exhausted());
        word.End(LexemeRange{0, static_cast<uint32_t>(input.Read().Length())});
        EXPECT_EQ(acceptor.events, Events{row.expected});
    }
}

// A small language to watch the engine: symbols a, b, l, r, x.
struct TinyLanguage {
    // The tests feed the lower-case symbols; X and E arise only from productions, and stop is what
    // a whole sentence is reduced to.
    enum PartOfSpeech { a, b, l, r, x, X, E, stop };
};

// Each method leaves its mark when its production is completed, so an inner production is written
// before the one around it.
class Recorder {
public:
    std::string actions;
    void Ab() { actions += "[ab]"; }
    void A() { actions += "[a]"; }
    void XB() { actions += "[Xb]"; }
    void Nest() { actions += "("; }
    void Leaf() { actions += "x"; }
    void Whole() { actions += "!"; }
};

using TinyGrammar = Grammar<TinyLanguage, Recorder>;
using TinyParser = Parser<TinyLanguage, Recorder>;
using T = TinyLanguage;
template <unsigned N>
using TinyRule = ProductionRule<TinyLanguage, Recorder, N>;

// Each symbol is appended and shifted before the next, and Flush tells the parser that the text is
// over. A ParsingFailure passes through to the caller, so the check after Flush is reached only
// for accepted texts.
std::string Parse(const TinyGrammar& grammar, const std::vector<T::PartOfSpeech>& symbols) {
    Recorder recorder;
    TinyParser parser(grammar, recorder);
    for (T::PartOfSpeech p : symbols) {
        parser.Append(p);
        parser.Shift();
    }
    parser.Flush();
    EXPECT_TRUE(parser.Finished());
    return recorder.actions;
}

// X := a b and X := a share a prefix; stop := X and stop := X b.
const TinyGrammar& ReadOnFirst() {
    // The rules and the grammar are static, so they outlive the parsers made from them, and the
    // lambda can name them without a capture.
    static TinyRule<2> ab{T::X, &Recorder::Ab, {T::a, T::b}};
    static TinyRule<1> a{T::X, &Recorder::A, {T::a}};
    static TinyRule<2> xb{T::stop, &Recorder::XB, {T::X, T::b}};
    static TinyRule<1> x{T::stop, &Recorder::Whole, {T::X}};
    static TinyGrammar grammar = [] {
        TinyGrammar g;
        // The order of attachment is the point of this grammar: the longer X := a b goes in before
        // X := a.
        ab.AttachTo(g);
        a.AttachTo(g);
        xb.AttachTo(g);
        x.AttachTo(g);
        return g;
    }();
    return grammar;
}

// The same four productions as in ReadOnFirst, but with X := a attached before X := a b.
const TinyGrammar& ReduceFirst() {
    static TinyRule<1> a{T::X, &Recorder::A, {T::a}};
    static TinyRule<2> ab{T::X, &Recorder::Ab, {T::a, T::b}};
    static TinyRule<2> xb{T::stop, &Recorder::XB, {T::X, T::b}};
    static TinyRule<1> x{T::stop, &Recorder::Whole, {T::X}};
    static TinyGrammar grammar = [] {
        TinyGrammar g;
        a.AttachTo(g);
        ab.AttachTo(g);
        xb.AttachTo(g);
        x.AttachTo(g);
        return g;
    }();
    return grammar;
}

// Reading on first, a b becomes X as a whole and the end of the text completes stop := X. Reducing
// first, the a becomes X at once, and the b is then taken by stop := X b. With a alone, the first
// grammar still falls back to X := a at the end.
TEST(Parser, TheStateAttachedFirstDecidesBetweenReducingAndReadingOn) {
    EXPECT_EQ(Parse(ReadOnFirst(), {T::a, T::b}), "[ab]!");
    EXPECT_EQ(Parse(ReduceFirst(), {T::a, T::b}), "[a][Xb]");
    EXPECT_EQ(Parse(ReadOnFirst(), {T::a}), "[a]!");
    EXPECT_EQ(Parse(ReadOnFirst(), {T::a, T::b, T::b}), "[ab][Xb]");
}

TEST(Parser, FailsWhereNoProductionTakesTheText) {
    struct Row {
        const char* name;
        std::vector<T::PartOfSpeech> symbols;
    } rows[] = {
        {"empty text", {}},
        {"no production begins with b", {T::b}},
        {"text after a whole sentence", {T::a, T::b, T::b, T::a}},
    };
    // In the last row a b b is already a whole sentence by stop := X b, and no production can take
    // the a that follows.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(Parse(ReadOnFirst(), row.symbols), ParsingFailure);
    }
}

// stop := E; E := l E r; E := x.
const TinyGrammar& Nesting() {
    static TinyRule<1> whole{T::stop, &Recorder::Whole, {T::E}};
    static TinyRule<3> nest{T::E, &Recorder::Nest, {T::l, T::E, T::r}};
    static TinyRule<1> leaf{T::E, &Recorder::Leaf, {T::x}};
    static TinyGrammar grammar = [] {
        TinyGrammar g;
        whole.AttachTo(g);
        nest.AttachTo(g);
        leaf.AttachTo(g);
        return g;
    }();
    return grammar;
}

TEST(Parser, NestsBeyondItsInlineStackAndResets) {
    const unsigned cDepth = 250;  // the first 100 states are inline, the rest on the heap
    std::vector<T::PartOfSpeech> symbols(cDepth, T::l);
    symbols.push_back(T::x);
    symbols.insert(symbols.end(), cDepth, T::r);
    // The x is reduced first, then each r closes the innermost open E and writes one parenthesis,
    // 250 in all, and the end of the text adds the mark of the whole.
    EXPECT_EQ(Parse(Nesting(), symbols), "x" + std::string(cDepth, '(') + "!");

    // Open productions at the end of the text fail.
    Recorder recorder;
    TinyParser parser(Nesting(), recorder);
    for (unsigned i = 0; i < cDepth; ++i) {
        parser.Append(T::l);
        parser.Shift();
    }
    parser.Append(T::x);
    parser.Shift();
    EXPECT_THROW(parser.Flush(), ParsingFailure);
    // A flush that fails still counts as done; the parser can take a new text after Reset.
    EXPECT_TRUE(parser.Flushed());

    parser.Reset();
    // Recorder has no reset of its own, so marks left by the failed text are cleared by hand.
    recorder.actions.clear();
    parser.Append(T::x);
    parser.Shift();
    parser.Flush();
    EXPECT_EQ(recorder.actions, "x!");
}

}  // namespace
