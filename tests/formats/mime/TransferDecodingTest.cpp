#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/HeaderTranscoder.h"
#include "foundation/text/UStringReceiver.h"
#include "formats/mime/Base64Decoder.h"
#include "formats/mime/HexDecoder.h"
#include "formats/mime/QDecodingDataMaker.h"
#include "formats/mime/TextHeaderDecoder.h"
#include "formats/mime/TransferDecodingDataMaker.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Hex;

// Pushes text into a receiver in pieces cut at the given points.
void Push(DataReceiver& receiver, const std::string& text, const std::vector<size_t>& cuts = {}) {
    receiver.Start();
    size_t from = 0;
    for (size_t cut : cuts) {
        receiver.Receive(ConstData(text.data() + from, static_cast<uint32_t>(cut - from)));
        from = cut;
    }
    receiver.Receive(ConstData(text.data() + from, static_cast<uint32_t>(text.size() - from)));
    receiver.ReceiveEnd();
}

std::vector<size_t> RandomCuts(std::mt19937& random, size_t length) {
    std::vector<size_t> cuts;
    for (size_t i = 1 + random() % 5; i < length; i += 1 + random() % 9) cuts.push_back(i);
    return cuts;
}

std::vector<size_t> EveryByte(size_t length) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < length; ++i) cuts.push_back(i);
    return cuts;
}

// A body decoded as its transfer encoding says.
std::string Decoded(const char* encoding, const std::string& body, const std::vector<size_t>& cuts = {}) {
    std::string out;
    StringReceiver target(out);
    TransferDecodingDataMaker decoding;
    LineMaker lines(decoding(ConstData(encoding), target));
    Push(lines, body, cuts);
    return out;
}

std::string RandomBytes(std::mt19937& random, size_t length, const std::string& alphabet = "") {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
        bytes += alphabet.empty() ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    return bytes;
}

// Python's answers (oracles/mime.py) to the operation op on each input, one
// line an input.
std::vector<std::string> MimeAnswers(const char* op, const std::vector<std::string>& inputs) {
    std::string requests;
    for (const std::string& input : inputs) requests += testsupport::HexLine(op, input);
    return testsupport::OracleAnswers("oracles/mime.py", {}, requests, inputs.size());
}

TEST(TransferDecoding, DecodesBase64LikePython) {
    std::mt19937 random(51);
    std::vector<std::string> inputs;
    for (int n = 0; n < 150; ++n) inputs.push_back(RandomBytes(random, random() % 400));
    const std::vector<std::string> answers = MimeAnswers("base64", inputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string encoded = answers[i] == "-" ? "" : testsupport::Unhex(answers[i]);
        SCOPED_TRACE(encoded);
        EXPECT_EQ(Hex(Decoded("base64", encoded)), Hex(input));
        EXPECT_EQ(Hex(Decoded("base64", encoded, RandomCuts(random, encoded.size()))), Hex(input));
    }
}

TEST(TransferDecoding, DecodesQuotedPrintableLikePython) {
    std::mt19937 random(53);
    std::vector<std::string> inputs;
    for (int n = 0; n < 150; ++n) {
        // Text-like bytes, with the ones quoted-printable must encode.
        inputs.push_back(RandomBytes(random, random() % 300, std::string("ab =\t\n.\x80\xff", 9) + "xyzABC0123"));
    }
    const std::vector<std::string> answers = MimeAnswers("qp", inputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string encoded = answers[i] == "-" ? "" : testsupport::Unhex(answers[i]);
        // Our decoder writes every line break as CR LF.
        std::string expected;
        for (char c : input) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        SCOPED_TRACE(encoded);
        EXPECT_EQ(Hex(Decoded("quoted-printable", encoded)), Hex(expected));
        EXPECT_EQ(Hex(Decoded("quoted-printable", encoded, RandomCuts(random, encoded.size()))), Hex(expected));
    }
}

TEST(TransferDecoding, ChoosesTheDecoderByItsExactName) {
    struct Case {
        const char* encoding;
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"base64", "QUJD\nQU JD==", "ABCABC"},
        {"Base64", "QUJD\nx", "QUJD\r\nx"},
        {"base64 ", "QUJD\n", "QUJD\r\n"},
        {"", "a\nb\r\n", "a\r\nb\r\n"},
        {"7bit", "a\rb", "a\r\nb"},
        {"8bit", "\xe9\n", "\xe9\r\n"},
        {"quoted-printable", "a=3Db\na=3\nx  \n=4", "a=b\r\na=3\r\nx\r\n=4"},
        {"quoted-printable", "soft=\nbreak= \t\nend=\n", "softbreakend"},
        {"quoted-printable", "=3d=3D=zz==41\n", "===zz=A\r\n"},
        {"quoted-printable", "tail  ", "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + ": " + c.body);
        EXPECT_EQ(Hex(Decoded(c.encoding, c.body)), Hex(c.expected));
        EXPECT_EQ(Hex(Decoded(c.encoding, c.body, EveryByte(std::string(c.body).size()))), Hex(c.expected));
    }
}

TEST(QuotedPrintableLineMaker, CompletesACodeCutBetweenPieces) {
    EXPECT_EQ(Decoded("quoted-printable", "x=41\n", {2}), "xA\r\n");
    EXPECT_EQ(Decoded("quoted-printable", "x=41\n", {3}), "xA\r\n");
    EXPECT_EQ(Decoded("quoted-printable", "a=4 b\n", {3}), "a=4 b\r\n");
}

TEST(QuotedPrintableLineMaker, RefusesRunsOfBlanksTooLongForALineWhateverTheCuts) {
    const std::string blanks80(80, ' ');
    const std::string blanks81(81, ' ');
    EXPECT_EQ(Decoded("quoted-printable", "a" + blanks80 + "b\n"), "a" + blanks80 + "b\r\n");
    EXPECT_EQ(Decoded("quoted-printable", "a" + blanks80 + "b\n", {20}), "a" + blanks80 + "b\r\n");
    EXPECT_EQ(Decoded("quoted-printable", "a" + blanks81 + blanks81 + "\nb", {20}), "a\r\nb");
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, {5}, {40, 82}, EveryByte(84)}) {
        EXPECT_THROW(Decoded("quoted-printable", "a" + blanks81 + "b\n", cuts), QuotedPrintableWhiteSpaceTooLong);
        EXPECT_THROW(Decoded("quoted-printable", "a\t" + blanks81 + "=41\n", cuts), QuotedPrintableWhiteSpaceTooLong);
        // Blanks kept by a soft line break are text as well.
        EXPECT_THROW(Decoded("quoted-printable", "a" + blanks81 + "=\nb\n", cuts), QuotedPrintableWhiteSpaceTooLong);
    }
}

TEST(Base64Decoder, SkipsWhatIsNoBase64AndStopsWhenTheOutputIsFull) {
    EXPECT_TRUE(Base64Decoder::TableIsCorrect());
    Base64Decoder decoder;
    byte area[2];
    ConstBuffer in(ConstData("QUJD"));
    Buffer out(Data(area, 2u));
    decoder(in, out);
    EXPECT_EQ(MakeString(out.Used()), "AB");
    EXPECT_EQ(MakeString(in.Unread()), "D");  // the third byte needs 'D' too
    EXPECT_THROW(decoder(in, out), DataOverflow);
    Buffer more(Data(area, 2u));
    decoder(in, more);
    EXPECT_EQ(MakeString(more.Used()), "C");
}

TEST(QDecodingDataMaker, DecodesTheQForm) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {{"a_b=3D=41", "a b=A"}, {"=4", "=4"}, {"=zz=", "=zz="}, {"=3", "=3"}, {"__", "  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, EveryByte(std::string(c.text).size())}) {
            std::string out;
            StringReceiver target(out);
            QDecodingDataMaker q(target);
            Push(q, c.text, cuts);
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(HexDecoder, DecodesPairsAndSkipsOtherBytes) {
    HexDecoder hex;
    byte area[8];
    ConstBuffer in(ConstData("de:ad BE"));
    Buffer out(Data(area, 8u));
    hex()(in, out);
    EXPECT_EQ(Hex(MakeString(out.Used())), "deadbe");
    ConstBuffer odd(ConstData("abc"));
    Buffer out2(Data(area, 8u));
    hex()(odd, out2);
    EXPECT_EQ(Hex(MakeString(out2.Used())), "ab");
    EXPECT_EQ(hex.Pending(), 'c');
    ConstBuffer rest(ConstData("d"));
    Buffer out3(Data(area, 8u));
    hex(rest, out3);
    EXPECT_EQ(Hex(MakeString(out3.Used())), "cd");
    ConstBuffer full(ConstData("0102"));
    Buffer none(Data(area, 0u));
    EXPECT_THROW(hex()(full, none), DataOverflow);
}

// Records the runs of a header text as "[charset:text]" ("-" for plain text).
class RunTrace : public MulticharsetTextReceiver {
public:
    class Run : public DataReceiver {
    public:
        explicit Run(RunTrace& owner) : m_owner(owner) {}
        using DataReceiver::Receive;
        void Start() override { m_owner.trace += "[" + m_owner.m_charset + ":"; }
        void Receive(ConstData data) override { m_owner.trace += MakeString(data); }
        void ReceiveEnd() override { m_owner.trace += "]"; }

    private:
        RunTrace& m_owner;
    };
    void Start() override { trace += "<"; }
    DataReceiver& ReceiverForDefaultEncoding() override {
        m_charset = "-";
        return m_run;
    }
    DataReceiver& ReceiverForEncoding(ConstData charset) override {
        m_charset = MakeString(charset);
        return m_run;
    }
    void ReceiveEnd() override { trace += ">"; }
    std::string trace;

private:
    std::string m_charset;
    Run m_run{*this};
};

std::string Runs(const std::string& header, const std::vector<size_t>& cuts = {}) {
    RunTrace runs;
    TextHeaderDecoder decoder;
    Push(decoder(runs), header, cuts);
    return runs.trace;
}

TEST(TextHeaderDecoder, DecodesEncodedWordsHoweverTheTextIsCut) {
    const std::string blanks100(100, ' ');
    struct Case {
        std::string header;
        std::string runs;
    };
    const Case cases[] = {
        {"=?iso-8859-1?Q?a_b?= =?UTF-8?B?w6k=?=", "<[iso-8859-1:a b][UTF-8:\xc3\xa9]>"},
        {"a==?b", "<[-:a==?b]>"},
        {"plain only", "<[-:plain only]>"},
        {"", "<>"},
        {"x =?utf-8?q?y?= z", "<[-:x ][utf-8:y][-: z]>"},
        {"=?utf-8?q?a?= \t =x", "<[utf-8:a][-: \t =x]>"},
        {"=?utf-8?q?a?= ==?utf-8?q?b?=", "<[utf-8:a][-: =][utf-8:b]>"},
        {"=?utf-8?q?a?= ", "<[utf-8:a][-: ]>"},
        {"=?utf-8?q?ab", "<[utf-8:ab]>"},
        {"=?utf-8?q?a?" "?=", "<[utf-8:a?]>"},
        {"=?utf-8?q?a?x?=", "<[utf-8:a?x]>"},
        {"=?utf-8?B?w6", "<[utf-8:\xc3]>"},
        {"=?" + std::string(81, 'c') + "?Q?x?=", "<[-:=?" + std::string(81, 'c') + "?Q?x?=]>"},
        {"=?utf-8?q?a?=" + blanks100 + "=?utf-8?q?b?=", "<[utf-8:a][-:" + std::string(16, ' ') + "][utf-8:b]>"},
        {"=?ab", "<[-:=?ab]>"},
        {"=?utf-8?", "<[-:=?utf-8?]>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(Runs(c.header), c.runs);
        EXPECT_EQ(Runs(c.header, EveryByte(c.header.size())), c.runs);
        for (size_t cut = 1; cut < c.header.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(Runs(c.header, {cut}), c.runs);
        }
    }
}

TEST(TextHeaderDecoder, RefusesUnknownEncodingsAndMalformedTags) {
    for (const char* header : {"=?x?Z?abc?=", "=?x?BB?abc?=", "=?x??abc?=", "=??" "?=", "a =?utf-8?bq?x?="}) {
        SCOPED_TRACE(header);
        EXPECT_THROW(Runs(header), TextHeaderDecoder::UnknownTransferEncodingTag);
        EXPECT_THROW(Runs(header, EveryByte(std::string(header).size())), TextHeaderDecoder::UnknownTransferEncodingTag);
    }
}

// decode_header's runs, with adjacent runs of one charset joined as it does.
std::string Collapsed(const std::string& header) {
    RunTrace runs;
    TextHeaderDecoder decoder;
    std::vector<std::pair<std::string, std::string>> parts;
    struct Collect : MulticharsetTextReceiver {
        std::vector<std::pair<std::string, std::string>>& parts;
        class Run : public DataReceiver {
        public:
            explicit Run(std::vector<std::pair<std::string, std::string>>& p) : m_parts(p) {}
            using DataReceiver::Receive;
            void Receive(ConstData data) override { m_parts.back().second += MakeString(data); }

        private:
            std::vector<std::pair<std::string, std::string>>& m_parts;
        } run{parts};
        explicit Collect(std::vector<std::pair<std::string, std::string>>& p) : parts(p) {}
        DataReceiver& ReceiverForDefaultEncoding() override {
            parts.push_back({"-", ""});
            return run;
        }
        DataReceiver& ReceiverForEncoding(ConstData charset) override {
            std::string name = MakeString(charset);
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            parts.push_back({name, ""});
            return run;
        }
    } collect(parts);
    Push(decoder(collect), header);
    std::string out;
    std::string lastCharset;
    std::string lastText;
    bool any = false;
    for (const auto& [charset, text] : parts) {
        if (any && charset == lastCharset) {
            lastText += text;
            continue;
        }
        if (any) out += (out.empty() ? "" : "|") + lastCharset + ":" + testsupport::HexOrDash(lastText);
        lastCharset = charset;
        lastText = text;
        any = true;
    }
    if (any) out += (out.empty() ? "" : "|") + lastCharset + ":" + testsupport::HexOrDash(lastText);
    return out;
}

TEST(TextHeaderDecoder, AgreesWithPythonsDecodeHeader) {
    static const char* const words[] = {
        "=?utf-8?B?w6k=?=", "=?UTF-8?b?4oKs?=", "=?iso-8859-1?Q?caf=E9_au_lait?=", "=?US-ASCII?q?hello?=",
        "=?utf-8?Q?a=3Fb?=", "=?iso-8859-1?B?YWJj?=", "plain", "x=y", "a.b", "(comment)", "=", "?", "?="};
    static const char* const blanks[] = {" ", "  ", "\t", " \t "};
    std::mt19937 random(57);
    std::vector<std::string> headers;
    for (int n = 0; n < 300; ++n) {
        std::string header = words[random() % 13];
        for (int i = random() % 5; i > 0; --i) header += std::string(blanks[random() % 4]) + words[random() % 13];
        headers.push_back(header);
    }
    const std::vector<std::string> expected = MimeAnswers("header", headers);
    for (size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(headers[i]);
        EXPECT_EQ(Collapsed(headers[i]), expected[i]);
    }
}

TEST(TextHeaderDecoder, FillsAUtf8TextThroughTheHeaderTranscoder) {
    struct Case {
        const char* header;
        const char* text;
    };
    const Case cases[] = {
        {"=?iso-8859-1?Q?caf=E9?= and =?UTF-8?B?4oKs?=", "caf\xC3\xA9 and \xE2\x82\xAC"},
        {"Caf\xE9 =?latin1?q?=E9t=E9?=", "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9"},
        {"=?us-ascii?q?a?= =?utf-8?b?w6k=?=\tb", "a\xC3\xA9\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, EveryByte(std::string(c.header).size())}) {
            CopiedUString<UTF8> text;
            UStringReceiver<CopiedUString<UTF8>> output;
            HeaderTranscoder<UTF8> transcoder;
            TextHeaderDecoder decoder;
            Push(decoder(transcoder(IANANamedTextEncoding("iso-8859-1"), output(text, 256))), c.header, cuts);
            EXPECT_EQ(EncodingCast<std::string>(text.Ref()), c.text);
        }
    }
}

TEST(TextHeaderDecoder, RefusesInvalidUtf8InWordsDeclaredUtf8) {
    // Overlong '/', a surrogate, a code cut off at the end of the word.
    for (const char* header : {"=?utf-8?B?wK8=?=", "=?UTF-8?Q?=ED=A0=80?=", "=?utf-8?q?=C3?= =?utf-8?q?=A9?="}) {
        SCOPED_TRACE(header);
        CopiedUString<UTF8> text;
        UStringReceiver<CopiedUString<UTF8>> output;
        HeaderTranscoder<UTF8> transcoder;
        TextHeaderDecoder decoder;
        EXPECT_THROW(Push(decoder(transcoder(IANANamedTextEncoding("iso-8859-1"), output(text, 256))), header),
                     InvalidTextEncoding);
    }
}

}  // namespace
