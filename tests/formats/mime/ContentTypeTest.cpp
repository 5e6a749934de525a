/*
 * Checks how a Content-Type value is read. StructuredFieldMaker cuts the bytes into lexemes,
 * ContentTypeReceiver builds a type code and parameters from them, and MIMEType maps codes to
 * names and back. Lex drives the first two as one chain, while LexemeTrace takes the receiver's
 * place to show the bare lexemes as text. Several tests feed the same value whole and in small
 * pieces and expect one result, so neither class may depend on where a Receive call ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MIMEType.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

// Feeds the value whole, or in pieces of the given size.
void Lex(ContentTypeReceiver& type, const std::string& value, size_t piece = 0) {
    StructuredFieldMaker lexer(type);
    lexer.Start();
    // Piece 0 becomes longer than the value, so the loop hands everything over in one call. An
    // empty value gets no Receive, just Start and ReceiveEnd.
    if (piece == 0) piece = value.size() + 1;
    for (size_t i = 0; i < value.size(); i += piece) {
        // The last piece is cut to what is left: 24 bytes in pieces of 7 go in as 7, 7, 7 and 3.
        lexer.Receive(ConstData(value.data() + i, static_cast<uint32_t>(std::min(piece, value.size() - i))));
    }
    lexer.ReceiveEnd();
}

struct TypeCase {
    const char* value;
    // The major type times 0x1000 plus the minor type: 0x500B is major 5, minor 0x0B.
    uint32_t type;
    const char* boundary;
    // A charset comes back in lower case. Without the parameter iso-8859-1 is expected, but a
    // charset given as empty stays empty.
    const char* charset;
    HashAlgorithmSet micalg;
    const char* protocol;
};

// A comma separates algorithms only inside a quoted micalg: "md5, sha1" gives both, but in
// rsa-md5,sha1 the bare comma ends the value and MD5 alone remains. Of two micalg parameters the
// later one wins, and an unknown algorithm leaves the set at 0. An unlisted minor type keeps its
// major (application/vnd.ms-excel is 0x402F), whereas an unlisted major gives 0x7000.
TEST(ContentTypeReceiver, ReadsTypesAndParameters) {
    const TypeCase cases[] = {
        {"Multipart/Signed; protocol=\"application/x-pkcs7-signature\"; micalg=SHA1; boundary=\"--A/b=c\"", 0x500B,
         "--A/b=c", "iso-8859-1", cHashSHA1, "application/x-pkcs7-signature"},
        {"text/html; charset=UTF-8", 0x0003, "", "utf-8", 0, ""},
        {"text/plain", 0x0000, "", "iso-8859-1", 0, ""},
        {"application/x-zip-compressed", 0x402F, "", "iso-8859-1", 0, ""},
        {"application/x-zip", 0x4011, "", "iso-8859-1", 0, ""},
        {"foo/bar", 0x7000, "", "iso-8859-1", 0, ""},
        {"multipart/signed; micalg=\"md5, sha1\"", 0x500B, "", "iso-8859-1", cHashMD5 | cHashSHA1, ""},
        {"multipart/signed; micalg=sha-256", 0x500B, "", "iso-8859-1", 0, ""},
        {"multipart/signed; micalg=rsa-md5,sha1", 0x500B, "", "iso-8859-1", cHashMD5, ""},
        {"multipart/signed; micalg=sha1; micalg=md5", 0x500B, "", "iso-8859-1", cHashMD5, ""},
        {"multipart/mixed (a (b) c); boundary=xyz", 0x5000, "xyz", "iso-8859-1", 0, ""},
        {"multipart/x-directory2", 0x500D, "", "iso-8859-1", 0, ""},
        {"multipart/x-directory", 0x500E, "", "iso-8859-1", 0, ""},
        {"message/external-body", 0x6002, "", "iso-8859-1", 0, ""},
        {"application/vnd.ms-excel", 0x402F, "", "iso-8859-1", 0, ""},
        {"APPLICATION/X-PKCS7-SIGNATURE", 0x4018, "", "iso-8859-1", 0, ""},
        {"text/plain; boundary=\"a\\\"b\"", 0x0000, "a\"b", "iso-8859-1", 0, ""},
        {"video/x-mpeg", 0x3000, "", "iso-8859-1", 0, ""},
        {"text/plain; Charset=\"\"", 0x0000, "", "", 0, ""},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Pieces of one byte put a cut at every possible place, for instance between the backslash
        // and the quote it escapes in the boundary case.
        for (size_t piece : {0, 1, 2, 7}) {
            SCOPED_TRACE(piece);
            ContentTypeReceiver type;
            Lex(type, c.value, piece);
            EXPECT_EQ(type.Type().Code(), c.type);
            EXPECT_EQ(MakeString(type.Boundary()), c.boundary);
            EXPECT_EQ(MakeString(type.CharacterSet()), c.charset);
            EXPECT_EQ(type.HashAlgorithms(), c.micalg);
            EXPECT_EQ(MakeString(type.Protocol()), c.protocol);
        }
    }
}

// Without a slash no minor type is read, so the two accessors differ: MajorType says image while
// Type still says text/plain. For such a value the major type can't be derived from Type.
TEST(ContentTypeReceiver, KeepsTheDefaultCodeWhenOnlyTheMajorTypeIsGiven) {
    ContentTypeReceiver type;
    Lex(type, "image");
    EXPECT_EQ(type.MajorType().Code(), MIMEMajorType::cImage);
    EXPECT_EQ(type.Type().Code(), MIMEType::cTextPlain);
    // Reset on the used receiver takes the major type from the given type, so nothing of image is
    // left.
    type.Reset(MIMEType(MIMEType::cMessageRFC822));
    EXPECT_EQ(type.MajorType().Code(), MIMEMajorType::cMessage);
    EXPECT_EQ(MakeString(type.CharacterSet()), "iso-8859-1");
}

// A boundary of exactly 80 bytes is kept whole and one of 81 is refused with an exception rather
// than cut short, since a shortened boundary would match the wrong delimiter lines.
TEST(ContentTypeReceiver, RefusesParameterValuesTooLongForTheirBuffers) {
    const std::string boundary80(80, 'b');
    ContentTypeReceiver type;
    Lex(type, "multipart/mixed; boundary=\"" + boundary80 + "\"");
    EXPECT_EQ(MakeString(type.Boundary()), boundary80);
    for (const std::string& value : {"multipart/mixed; boundary=\"" + boundary80 + "x\"",
                                     "multipart/related; type=" + std::string(81, 't'),
                                     "multipart/signed; protocol=" + std::string(81, 'p'),
                                     "text/plain; charset=" + std::string(41, 'c')}) {
        SCOPED_TRACE(value);
        ContentTypeReceiver refused;
        EXPECT_THROW(Lex(refused, value), ContentTypeParameterTooLong);
        // In pieces of 3 no single Receive exceeds the limit, so the length has to be summed over
        // the calls. A fresh receiver is used because the first one was left in the middle of a
        // value by the exception.
        ContentTypeReceiver refusedInPieces;
        EXPECT_THROW(Lex(refusedInPieces, value, 3), ContentTypeParameterTooLong);
    }
}

// Overlong type words and parameter names are no error, unlike overlong parameter values. The
// 100-byte minor type becomes the unlisted text type, major 0 and minor 7, and the parameter with
// the 100-byte name is passed over without losing the charset behind it.
TEST(ContentTypeReceiver, ReadsOverlongWordsAsUnlistedTypes) {
    ContentTypeReceiver type;
    Lex(type, "text/" + std::string(100, 'p') + "; " + std::string(100, 'q') + "=1; charset=us-ascii");
    EXPECT_EQ(type.Type().Code(), 0x0007u);
    EXPECT_EQ(MakeString(type.CharacterSet()), "us-ascii");
    ContentTypeReceiver major;
    Lex(major, std::string(90, 'm') + "/plain");
    EXPECT_EQ(major.Type().Code(), MIMEType::cOther);
}

// The limit holds for a token, whether or not it names an algorithm: 20 unknown bytes leave the
// set empty, 21 throw DataOverflow, not the ContentTypeParameterTooLong of the other parameters.
TEST(ContentTypeReceiver, RefusesAMicalgTokenOver20Bytes) {
    ContentTypeReceiver type;
    Lex(type, "multipart/signed; micalg=" + std::string(20, 'a'));
    EXPECT_EQ(type.HashAlgorithms(), 0u);
    ContentTypeReceiver refused;
    EXPECT_THROW(Lex(refused, "multipart/signed; micalg=" + std::string(21, 'a')), DataOverflow);
}

// Records the lexemes as "kind:text" and specials as "'c'".
class LexemeTrace : public StructuredFieldReceiver {
public:
    // Writes its kind at Start and then bare bytes on each Receive, with no mark between calls. A
    // lexeme that arrives in several pieces therefore leaves the same trace as a whole one.
    class Lexeme : public DataReceiver {
    public:
        Lexeme(std::string& trace, const char* kind) : m_trace(trace), m_kind(kind) {}
        using DataReceiver::Receive;
        void Start() override { m_trace += std::string(" ") + m_kind + ":"; }
        void Receive(ConstData data) override { m_trace += MakeString(data); }

    private:
        std::string& m_trace;
        const char* m_kind;
    };
    void ReceiveSpecialCharacter(unsigned char c) override { trace += std::string(" '") + char(c) + "'"; }
    DataReceiver& StartAtom() override { return m_atom; }
    DataReceiver& StartQuotedString() override { return m_quoted; }
    DataReceiver& StartDomainLiteral() override { return m_domain; }
    DataReceiver& StartComment() override { return m_comment; }
    void ReceiveEnd() override { trace += " ."; }
    // Declared before the lexemes because they hold references to it; for the same reason a copied
    // LexemeTrace would go on writing into the original's string.
    std::string trace;

private:
    Lexeme m_atom{trace, "atom"};
    Lexeme m_quoted{trace, "quoted"};
    Lexeme m_domain{trace, "domain"};
    Lexeme m_comment{trace, "comment"};
};

// Quotes, brackets and outer parentheses are dropped, but nested parentheses stay in the comment
// text. A backslash or ] outside its construct is a special character. Lexemes still open at
// ReceiveEnd are ended there, and a backslash with nothing after it vanishes. Byte 0x01 separates
// atoms, while 0x7F and 0x80 belong to them.
TEST(StructuredFieldMaker, CutsValuesIntoLexemesHoweverTheyArrive) {
    struct Case {
        const char* value;
        const char* trace;
    };
    const Case cases[] = {
        {"a b", " atom:a atom:b ."},
        {"x@[1.2] (c (d) e) \"q\\\"r\"", " atom:x '@' domain:1.2 comment:c (d) e quoted:q\"r ."},
        {"a.b,c;d:e<f>g\\h]", " atom:a '.' atom:b ',' atom:c ';' atom:d ':' atom:e '<' atom:f '>' atom:g '\\' atom:h ']' ."},
        {"\"unterminated", " quoted:unterminated ."},
        {"(open (comment", " comment:open (comment ."},
        {"a\x01\x7f\x80 b", " atom:a atom:\x7f\x80 atom:b ."},
        {"\"a\\", " quoted:a ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (size_t piece : {0, 1, 2, 3}) {
            SCOPED_TRACE(piece);
            LexemeTrace trace;
            StructuredFieldMaker lexer(trace);
            lexer.Start();
            const std::string value = c.value;
            // Changes only this round's copy of the list element.
            if (piece == 0) piece = value.size() + 1;
            for (size_t i = 0; i < value.size(); i += piece) {
                lexer.Receive(ConstData(value.data() + i, static_cast<uint32_t>(std::min(piece, value.size() - i))));
            }
            lexer.ReceiveEnd();
            EXPECT_EQ(trace.trace, c.trace);
        }
    }
}

TEST(StructuredFieldMaker, MakesProgressOverEveryControlByte) {
    for (int b = 0; b < 0x20; ++b) {
        SCOPED_TRACE(b);
        // Built by appending a char, so that for b = 0 the string still has three bytes; a C
        // string would end at the zero.
        const std::string value = std::string("a") + char(b) + "b";
        LexemeTrace trace;
        StructuredFieldMaker lexer(trace);
        StartReceiveAndEnd(lexer, ConstData(value));
        EXPECT_EQ(trace.trace, " atom:a atom:b .");
    }
}

TEST(MIMEType, NamesAndLooksUpTheCanonicalTables) {
    EXPECT_TRUE(MIMEType::TablesAreSorted());
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {{0x0000, "plain"},         {0x0003, "HTML"},          {0x1006, "x-BMP"},
                          {0x2004, "x-MIDI"},        {0x3002, "x-MSVideo"},     {0x4018, "PKCS7-Signature"},
                          {0x402E, "x-Tavrel-ZumicInstructions"}, {0x500B, "signed"}, {0x500D, "x-directory"},
                          {0x6005, "delivery-status"}, {0x402F, ""},           {0x7000, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MakeString(MIMEType(c.code).Name()), c.name);
    }
    // Every canonical name, lower-cased, looks up its own code (but the two
    // looked up under other names).
    for (uint32_t major = 0; major < MIMEMajorType::cOther; ++major) {
        // Has no upper bound of its own: the first code without a name ends the loop, and that
        // code must be the major type's "other" entry.
        for (uint32_t minor = 0;; ++minor) {
            const MIMEType type(major * 0x1000 + minor);
            if (type.Name().IsEmpty()) {
                EXPECT_EQ(type, MIMEType::OtherOf(MIMEMajorType(major)));
                break;
            }
            std::string lower = MakeString(type.Name());
            // The cast matters because std::tolower is undefined for negative values, which a
            // plain char can hold.
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // 0x500D carries the name x-directory, but looking that name up gives 0x500E; 0x500D
            // is reached through x-directory2.
            if (type.Code() == 0x500D || type.Code() == 0x6002) continue;
            SCOPED_TRACE(lower);
            EXPECT_EQ(MIMEType::Lookup(MIMEMajorType(major), ConstData(lower)), type);
        }
    }
    // The unlisted major type has a name of its own, application, so name and lookup are not
    // inverse here.
    EXPECT_EQ(MakeString(MIMEMajorType(MIMEMajorType::cOther).Name()), "application");
    EXPECT_EQ(MIMEMajorType::Lookup(ConstData("model")).Code(), MIMEMajorType::cOther);
}

}  // namespace
