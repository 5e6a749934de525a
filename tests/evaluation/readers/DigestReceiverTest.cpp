// The content-file walk (DigestReceiver through AdviceMaker) against Python's
// email package walking the same files (oracles/content_walk.py): pre-order
// numbering, parents, leaves, digest defaults, signed groups, empty groups,
// chunk-split invariance; and the leaf-part reader of the merge receivers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "evaluation/readers/LeafContentFiller.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "support/TestSupport.h"

namespace {

// Numbers messages in the order they start; a message's parent is the
// innermost container whose body is open. Lines "INDEX PARENT ID LEAF".
class WalkRecorder : public DigestReceiver {
public:
    struct Entry {
        uint32_t parent;
        std::string id;
        bool leaf = false;
        uint32_t start = 0, bodyStart = 0, end = 0;
    };

    void Start(uint32_t offset) override {
        DigestReceiver::Start(offset);
        const uint32_t index = static_cast<uint32_t>(entries.size());
        entries.push_back({m_open.empty() ? index : m_open.back(), "-", false, offset, 0, 0});
        m_current.push_back(index);
    }
    DataReceiver& StartField(uint32_t offset, ConstData name) override {
        if (name == ConstData("x-kestle-id")) return m_id(entries[m_current.back()].id);
        return DigestReceiver::StartField(offset, name);
    }
    LineReceiver& StartBody(uint32_t offset) override {
        LineReceiver& body = DigestReceiver::StartBody(offset);
        Entry& entry = entries[m_current.back()];
        entry.leaf = Ignoring();
        entry.bodyStart = offset;
        EXPECT_EQ(StartOffset(), entry.start);
        if (!Ignoring()) m_open.push_back(m_current.back());
        return body;
    }
    void ReceiveEnd(uint32_t offset) override {
        DigestReceiver::ReceiveEnd(offset);
        Entry& entry = entries[m_current.back()];
        EXPECT_EQ(Ignoring(), entry.leaf);
        entry.end = offset;
        if (!entry.leaf) m_open.pop_back();
        m_current.pop_back();
    }
    void Reset() override {
        DigestReceiver::Reset();
        kept = entries;
        entries.clear();
        m_open.clear();
        m_current.clear();
    }

    std::string Lines() const {
        std::string text;
        for (size_t i = 0; i < entries.size(); ++i) {
            text += std::to_string(i) + " " + std::to_string(entries[i].parent) + " " +
                    (entries[i].id.empty() ? "-" : entries[i].id) + " " + (entries[i].leaf ? "1" : "0") + "\n";
        }
        return text;
    }

    std::vector<Entry> entries;
    std::vector<Entry> kept;

private:
    std::vector<uint32_t> m_open;
    std::vector<uint32_t> m_current;
    StringReceiver m_id;
};

// Feeds the file in pieces of chunk bytes (0: whole).
void Walk(WalkRecorder& recorder, const std::string& file, size_t chunk) {
    AdviceMaker maker(recorder);
    maker.StartFile();
    const size_t step = chunk ? chunk : file.size() + 1;
    for (size_t at = 0; at < file.size(); at += step) {
        maker.Receive(ConstData(reinterpret_cast<const byte*>(file.data()) + at,
                                static_cast<uint32_t>(std::min(step, file.size() - at))));
    }
    // The maker resets the receiver after the end; keep what was recorded.
    maker.EndFile();
    recorder.entries = recorder.kept;
}

std::string PythonWalk(const std::string& file) {
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/content_walk.py", {"walk"}, file);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

std::string MakeFile(int seed, int items) {
    const testsupport::ProcessResult result =
        testsupport::RunPython("oracles/content_walk.py", {"make", std::to_string(seed), std::to_string(items)});
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

TEST(DigestReceiverTest, WalksGeneratedContentFilesAsPythonsEmailDoes) {
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string file = MakeFile(seed, 40);
        const std::string expected = PythonWalk(file);
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}, size_t{1024}}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk));
            WalkRecorder recorder;
            Walk(recorder, file, chunk);
            EXPECT_EQ(recorder.Lines(), expected);
            // Every message with an id starts with its id line and ends after it.
            for (const auto& entry : recorder.entries) {
                if (entry.id == "-") continue;
                EXPECT_EQ(file.compare(entry.start, 13, "X-Kestle-Id: "), 0) << entry.id;
                EXPECT_LE(entry.start, entry.bodyStart);
                EXPECT_LE(entry.bodyStart, entry.end);
            }
        }
    }
}

TEST(DigestReceiverTest, EdgeCasesOfTheFormat) {
    const struct {
        const char* name;
        std::string file;
        std::string expected;  // INDEX PARENT ID LEAF lines
    } rows[] = {
        {"top-level message without content type is one text leaf", "X-Kestle-Id: 5\r\n\r\nbody\r\n",
         "0 0 5 1\n"},
        {"digest parts without content type are message/rfc822 around one message",
         "Content-Type: multipart/digest; boundary=B\r\n\r\n--B\r\nX-Kestle-Id: 1\r\n\r\nX-Kestle-Id: 2\r\n\r\nx\r\n"
         "--B--\r\n",
         "0 0 - 0\n1 0 1 0\n2 1 2 1\n"},
        {"signed group yields the signed part's messages only",
         "Content-Type: multipart/signed; boundary=S\r\n\r\n--S\r\nContent-Type: multipart/digest; boundary=D\r\n"
         "X-Kestle-Id: 3\r\n\r\n--D\r\nContent-Type: text/plain\r\nX-Kestle-Id: 4\r\n\r\nt\r\n--D--\r\n--S\r\n"
         "Content-Type: application/pkcs7-signature\r\nX-Kestle-Id: 99\r\n\r\nAAAA\r\n--S--\r\n",
         "0 0 - 0\n1 0 3 0\n2 1 4 1\n"},
        {"empty group: the next item's parent is the group's parent",
         "Content-Type: multipart/digest; boundary=B\r\n\r\n--B\r\nContent-Type: multipart/digest; boundary=E\r\n"
         "X-Kestle-Id: 1\r\n\r\n--E--\r\n--B\r\nContent-Type: text/plain\r\nX-Kestle-Id: 2\r\n\r\n--B--\r\n",
         "0 0 - 0\n1 0 1 0\n2 0 2 1\n"},
        {"group header without a body (no empty line) ends empty",
         "Content-Type: multipart/digest; boundary=B\r\nX-Kestle-Id: 7", "0 0 7 0\n"},
        {"a multipart/related leaf is not walked",
         "Content-Type: multipart/related; boundary=R\r\n\r\n--R\r\nContent-Type: message/rfc822\r\n\r\n"
         "X-Kestle-Id: 1\r\n\r\n--R--\r\n",
         "0 0 - 1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PythonWalk(row.file), row.expected);
        WalkRecorder recorder;
        Walk(recorder, row.file, 0);
        EXPECT_EQ(recorder.Lines(), row.expected);
    }
}

TEST(DigestReceiverTest, NestingBeyondTheLimitIsRefused) {
    // n message/rfc822 headers make n + 1 nested messages (the last one empty).
    const std::string level = "Content-Type: message/rfc822\r\n\r\n";
    std::string file;
    for (uint32_t i = 0; i + 1 < DigestReceiver::cMaxDepth; ++i) file += level;
    WalkRecorder deepest;
    Walk(deepest, file, 0);
    EXPECT_EQ(deepest.entries.size(), DigestReceiver::cMaxDepth);
    file += level;
    WalkRecorder tooDeep;
    EXPECT_THROW(Walk(tooDeep, file, 0), ContentNestingTooDeep);
}

TEST(DigestReceiverTest, AnalysisTypeIgnoresCase) {
    for (const char* parameter : {"application/x-tavrel-itclient-analysis", "Application/X-Tavrel-ItClient-Analysis"}) {
        SCOPED_TRACE(parameter);
        struct Probe : DigestReceiver {
            bool analysis = false;
            LineReceiver& StartBody(uint32_t offset) override {
                LineReceiver& body = DigestReceiver::StartBody(offset);
                analysis = AnalysisType();
                return body;
            }
        } probe;
        AdviceMaker maker(probe);
        maker.StartFile();
        const std::string file =
            std::string("Content-Type: multipart/related; boundary=R; type=\"") + parameter + "\"\r\n\r\n";
        maker.Receive(ConstData(reinterpret_cast<const byte*>(file.data()), static_cast<uint32_t>(file.size())));
        EXPECT_TRUE(probe.analysis);
        maker.EndFile();
    }
}

// The filler as the merge receivers drive it: constructed with the item's
// type, its StartBody given the item's body, then the body lines.
struct FillerResult {
    uint32_t scriptParts;
    bool action;
    bool templatePart;
};

FillerResult Fill(const std::string& boundary, const std::string& body) {
    struct Item : DigestReceiver {
        std::unique_ptr<LeafContentFiller> filler;
        FillerResult result{};
        LineReceiver& StartBody(uint32_t offset) override {
            DigestReceiver::StartBody(offset);
            filler = std::make_unique<LeafContentFiller>(CurrentType(), ContentType().Boundary());
            return filler->StartBody(offset);
        }
        void ReceiveEnd(uint32_t offset) override {
            DigestReceiver::ReceiveEnd(offset);
            result = {filler->ScriptParts(), filler->HasActionPart(), filler->HasTemplatePart()};
        }
    } item;
    AdviceMaker maker(item);
    const std::string file = "Content-Type: multipart/related; boundary=" + boundary + "\r\n\r\n" + body;
    maker.StartFile();
    maker.Receive(ConstData(reinterpret_cast<const byte*>(file.data()), static_cast<uint32_t>(file.size())));
    maker.EndFile();
    return item.result;
}

TEST(DigestReceiverTest, LeafContentFillerFindsActionAndTemplatePartsBeforeTheFirstScriptPart) {
    const std::string description = "--R\r\nContent-Type: text/plain\r\n\r\nabout\r\n";
    const std::string action = "--R\r\nContent-Type: application/x-Tavrel-ItClient-Action\r\n\r\nx\r\n";
    const std::string shell = "--R\r\nContent-Type: application/x-Kestle-Windows-Shell\r\n\r\ny\r\n";
    const std::string templ = "--R\r\nContent-Type: application/x-tavrel-analysis-template\r\n\r\nz\r\n";
    const struct {
        const char* name;
        std::string body;
        FillerResult expected;
    } rows[] = {
        {"description, action, shell", description + action + shell + "--R--\r\n", {2, true, false}},
        {"shell first", description + shell + action + "--R--\r\n", {2, false, false}},
        {"template before any script", templ + shell + "--R--\r\n", {1, false, true}},
        {"nothing but a description", description + "--R--\r\n", {0, false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FillerResult result = Fill("R", row.body);
        EXPECT_EQ(result.scriptParts, row.expected.scriptParts);
        EXPECT_EQ(result.action, row.expected.action);
        EXPECT_EQ(result.templatePart, row.expected.templatePart);
    }
}

}  // namespace
