// The reader of many-part version texts: the decimal numerals of the text
// become the parts in order; commas and white space only separate them, and
// the first other byte ends the reading (the rest is ignored). At most 128
// parts are kept; a numeral above 4294967295 is stored as 4294967295; parts
// not given are 0. Reading never fails. One thread; the target belongs to
// the caller.
//
//   ManyVersionOfSize<ManyVersion::fixedSize> version;
//   StartReceiveAndEnd(maker(version), text);
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/LexemeAcceptors.h"
#include "foundation/languages/Lexemes.h"
#include "foundation/languages/Lexer.h"
#include "foundation/languages/ManyVersion.h"

class ManyVersionLexemeAcceptor : public NumeralLexemeAcceptor,
                                  public CharacterLexemeAcceptor,
                                  public TextLexemeAcceptor,
                                  public EndLexemeAcceptor {};

// ',' is a character, digits a numeral, white space is skipped, and any
// other byte starts a text lexeme that takes the rest of the text.
class ManyVersionLexer : public Lexer {
public:
    explicit ManyVersionLexer(ManyVersionLexemeAcceptor& acceptor);

protected:
    Lexeme& ChooseLexeme(unsigned char first) override;

private:
    CharacterLexeme m_character;
    NumeralLexeme m_numeral;
    IgnoredTextLexeme m_space;
    TextLexeme m_text;
};

class ManyVersionMaker : public ManyVersionLexemeAcceptor {
public:
    ManyVersionMaker();
    ManyVersionMaker(const ManyVersionMaker&) = delete;
    ManyVersionMaker& operator=(const ManyVersionMaker&) = delete;

    // Aims the maker at the target and returns the receiver to push the text
    // into. Each text needs the maker aimed again.
    DataReceiver& operator()(ManyVersionOfSize<ManyVersion::fixedSize>& target);

    void AcceptNumeral(LexemeRange range, unsigned long long value) override;
    void AcceptNumeralOverflow(LexemeRange range) override;
    void AcceptCharacter(LexemeRange, unsigned char) override {}
    void AcceptEnd(uint32_t position) override;
    void AcceptText(LexemeRange, ConstData) override {}

private:
    uint32_t* m_first;  // none until aimed
    uint32_t* m_next;
    ManyVersionLexer m_lexer;
};
