// Content files read into the content index: AdviceListMaker with the merge
// receivers numbers every message in pre-order with the right parent offsets
// (checked against Python's email package walking the same files,
// oracles/content_walk.py), the header fields become the records' flags,
// notations follow their items by id when the items move, removed items are
// listed, and index adjustments move or release the receivers' handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/AdviceListMaker.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "evaluation/readers/MergeBackgroundReceiver.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

std::vector<unsigned long long> gRemoved;
void Removed(unsigned long long id, const Site&) { gRemoved.push_back(id); }

class AdviceListReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        gRemoved.clear();
    }
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_files.clear();
    }

    MessageFile& NewFile(const std::string& name, const std::string& content) {
        testsupport::WriteWholeFile(m_dir / name, content);
        m_files.push_back(std::make_unique<MessageFile>(&m_site, FileLocation((m_dir / name).c_str())));
        m_files.back()->SetFileMissing(false);
        return *m_files.back();
    }

    // Reads the file through the maker in chunks of the given size.
    static void Read(AdviceListMaker& maker, const std::string& content, size_t chunk) {
        maker.Start();
        for (size_t at = 0; at < content.size(); at += chunk) {
            const size_t n = std::min(chunk, content.size() - at);
            maker.Receive(ConstData(reinterpret_cast<const byte*>(content.data()) + at, static_cast<uint32_t>(n)));
        }
        maker.End();
    }

    // Merges the file with a holder of its own, committed; removed items
    // listed. Read by the index itself (chunk 0) or fed in chunks of the size.
    void Merge(MessageFile& file, const std::string& content, size_t chunk = 0) {
        NotationHolder holder(file);
        {
            MergeAdvisoryReceiver receiver(holder, m_list, file);
            if (chunk == 0) {
                EXPECT_TRUE(m_list.ReadAdviceFile(receiver));
            } else {
                AdviceListMaker maker(receiver);
                Read(maker, content, chunk);
            }
        }
        holder.TransferRemaining(FileLocation((m_dir / "removed").c_str()), &Removed);
        holder.Commit();
    }

    // The file's records as the oracle prints them.
    std::string Records(MessageFile& file) {
        std::string text;
        const uint32_t first = m_list.StartFile(file);
        for (uint32_t i = first; i < m_list.GetLength() && &m_list[i].File() == &file; ++i) {
            const MessageLocation& record = m_list[i];
            const uint32_t index = i - first;
            text += std::to_string(index) + " " + std::to_string(index - record.ParentOffset()) + " " +
                    (record.Id() ? std::to_string(record.Id()) : "-") + " " +
                    (record.Has(Notation::cLeaf) ? "1" : "0") + "\n";
            EXPECT_EQ(record.IndexInFile(), index);
            EXPECT_TRUE(record.Has(MessageLocation::cComplete));
        }
        return text;
    }

    const MessageLocation* ById(uint64_t id) {
        for (uint32_t i = 0; i < m_list.GetLength(); ++i)
            if (m_list[i].Id() == id) return &m_list[i];
        return nullptr;
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    Site m_site{"S", "http://relay.example/s"};
    AdviceList& m_list = AdviceList::TheAdviceList();
    std::vector<std::unique_ptr<MessageFile>> m_files;
};

std::string Oracle(const std::vector<std::string>& args, const std::string& input = "") {
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/content_walk.py", args, input);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

TEST_F(AdviceListReaderTest, MessagesAreNumberedInPreOrderWithTheirParentsAsPythonWalksThem) {
    // Two files, so the second one's run starts after the first's.
    std::vector<std::pair<MessageFile*, std::string>> files;
    for (int seed : {21, 22, 23}) {
        const std::string content = Oracle({"make", std::to_string(seed), "60"});
        files.emplace_back(&NewFile("f" + std::to_string(seed) + ".zkm", content), content);
    }
    size_t chunk = 0;
    for (auto& [file, content] : files) {
        Merge(*file, content, chunk);
        chunk = chunk * 16 + 1;  // the index's own reading, then 1, 17
    }
    for (auto& [file, content] : files) {
        SCOPED_TRACE(file->Location().FullPathName());
        EXPECT_EQ(Records(*file), Oracle({"walk"}, content));
    }
    // The runs follow one another.
    uint32_t expectedFirst = 0;
    for (auto& [file, content] : files) {
        EXPECT_EQ(m_list.StartFile(*file), expectedFirst);
        const std::string walk = Oracle({"walk"}, content);
        expectedFirst += static_cast<uint32_t>(std::count(walk.begin(), walk.end(), '\n'));
    }
    EXPECT_EQ(m_list.GetLength(), expectedFirst);
}

TEST_F(AdviceListReaderTest, NestedGroupsThreeDeepAndEmptyGroupsGiveTheEnclosingParent) {
    const std::string content =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: multipart/digest; boundary=B\r\nX-Kestle-Id: 1\r\n\r\n"
        "--B\r\nContent-Type: multipart/digest; boundary=C\r\nX-Kestle-Id: 2\r\n\r\n"
        "--C\r\nContent-Type: multipart/digest; boundary=D\r\nX-Kestle-Id: 3\r\n\r\n"
        "--D\r\nContent-Type: text/plain\r\nX-Kestle-Id: 4\r\n\r\nleaf\r\n--D--\r\n"
        "--C\r\nContent-Type: text/plain\r\nX-Kestle-Id: 5\r\n\r\n--C--\r\n"
        "--B\r\nContent-Type: multipart/digest; boundary=E\r\nX-Kestle-Id: 6\r\n\r\n--E--\r\n"
        "--B\r\nContent-Type: text/plain\r\nX-Kestle-Id: 7\r\n\r\n--B--\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 8\r\n\r\n--A--\r\n";
    const std::string expected = "0 0 - 0\n1 0 1 0\n2 1 2 0\n3 2 3 0\n4 3 4 1\n5 2 5 1\n6 1 6 0\n7 1 7 1\n8 0 8 1\n";
    EXPECT_EQ(Oracle({"walk"}, content), expected);
    MessageFile& file = NewFile("deep.zkm", content);
    Merge(file, content);
    EXPECT_EQ(Records(file), expected);
    // Ranges: each item from its first header byte to its end.
    const MessageLocation* four = ById(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(content.substr(four->GetRange().begin, 26), "Content-Type: text/plain\r\n");
    EXPECT_EQ(content.substr(four->GetRange().end, 7), "\r\n--D--");
}

TEST_F(AdviceListReaderTest, HeaderFieldsBecomeTheRecordsFlags) {
    const std::string content =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 1\r\nX-Kestle-Urgent: True\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 2\r\nX-Kestle-Urgent: true\r\nX-Offer: 1\r\n"
        "X-Action-Suppress-Reporting: 1\r\nX-Include-In-Group-Applicability: FALSE\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: twelve\r\nX-Offer: 2\r\n"
        "X-Tavrel-Minimum-Required-Client-Version: 7.0\r\n\r\n"
        "--A\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 4\r\n"
        "X-Action-Component-Type: Group Header\r\nX-Tavrel-Minimum-Required-Client-Version: 6.9.9\r\n\r\n"
        "--G\r\nContent-Type: text/plain\r\nX-Kestle-Id: 5\r\nX-Include-In-Group-Applicability: no\r\n\r\n"
        "--G\r\nContent-Type: multipart/related; type=\"application/x-tavrel-itclient-analysis\"; boundary=R\r\n"
        "X-Kestle-Id: 6\r\nX-Tavrel-Minimum-Required-Client-Version: 7.1.8.13\r\n\r\n--R--\r\n"
        "--G\r\nContent-Type: multipart/related; type=\"Application/X-Tavrel-ItClient-Analysis\"; boundary=R\r\n"
        "X-Kestle-Id: 7\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nx\r\n--R--\r\n"
        "--G--\r\n--A--\r\n";
    MessageFile& file = NewFile("fields.zkm", content);
    Merge(file, content);
    using N = Notation;
    const struct {
        uint64_t id;
        MessageFlags set;
        MessageFlags clear;
    } rows[] = {
        {1, N::cLeaf | N::cIncludeApplicability, MessageLocation::cUrgent | N::cOffer},
        {2, N::cLeaf | MessageLocation::cUrgent | N::cOffer | N::cSuppressReporting, N::cIncludeApplicability},
        {0, N::cLeaf | N::cActionContent70, N::cOffer},  // "twelve" reads as id 0
        {4, N::cMultiActionGroup, N::cLeaf | N::cActionContent70},
        {5, N::cLeaf | N::cMultiActionGroup | N::cIncludeApplicability, N::cActionContent70},
        {6, N::cLeaf | N::cAnalysis | N::cActionContent70 | N::cMultiActionGroup, 0},
        {7, N::cLeaf | N::cAnalysis, 0},  // the index's analysis mark ignores case
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const MessageLocation* record = nullptr;
        for (uint32_t i = 1; i < m_list.GetLength(); ++i)
            if (m_list[i].Id() == row.id) record = &m_list[i];
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Flags() & row.set, row.set);
        EXPECT_EQ(record->Flags() & row.clear, 0u);
    }
    // Item 7 differs from the analysis type only in letter case: its parts
    // were scanned and its action part found, so its action state is marked
    // as an action's (0x10), not as an analysis' (0x40) nor as an item
    // without action part (0x20).
    NotationReference seven(*ById(7));
    EXPECT_EQ(seven->ActionState().flagWord & 0x70, 0x10);
    NotationReference six(*ById(6));
    EXPECT_EQ(six->ActionState().flagWord & 0x40, 0x40);
}

TEST_F(AdviceListReaderTest, NotationsFollowTheirItemsByIdAndRemovedItemsAreListed) {
    const std::string before =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 10\r\n\r\nten\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 11\r\n\r\neleven\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 12\r\n\r\ntwelve\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 13\r\n\r\nthirteen\r\n--A--\r\n";
    MessageFile& file = NewFile("moves.zkm", before);
    Merge(file, before);
    // State: 10 and 11 relevant and told to the user, 12 made not relevant,
    // 13 read; then dates and a report sequence of their own.
    const uint32_t first = m_list.StartFile(file);
    for (uint32_t item : {first + 1, first + 2}) {
        m_list.Record(item).SetUserNotify(true);
        m_list.Record(item).SetRelevant(true, item, 0);
    }
    m_list.Record(first + 4).SetUserRead(true);
    {
        NotationReference twelve(*ById(12));
        twelve.SetMutable()->SetDateFalse(Instant(5 * cSecond));
        NotationReference ten(*ById(10));
        ten.SetMutable()->SetDateTrue(Instant(1000 * cSecond));
        ten.SetMutable()->SetReportSequence(77);
        NotationReference thirteen(*ById(13));
        thirteen.SetMutable()->SetDateFalse(Instant(2000 * cSecond));
    }
    m_list.FlushDirty(m_site);
    m_list.Problematic(file, true);
    ASSERT_EQ(m_list.GetLength(), 0u);
    file.SetFileMissing(false);

    // 13 moves to the front, 10 to the back, 11 and 12 go, 14 is new.
    const std::string after =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 13\r\n\r\nthirteen\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 14\r\n\r\nfourteen\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 10\r\n\r\nten\r\n--A--\r\n";
    testsupport::WriteWholeFile(m_dir / "moves.zkm", after);
    Merge(file, after);
    EXPECT_EQ(Records(file), "0 0 - 0\n1 0 13 1\n2 0 14 1\n3 0 10 1\n");

    const MessageLocation* ten = ById(10);
    ASSERT_NE(ten, nullptr);
    EXPECT_TRUE(ten->Has(Notation::cRelevant | Notation::cUserNotify));
    NotationReference tenNotation(*ten);
    EXPECT_EQ(tenNotation->DateTrue(), Instant(1000 * cSecond));
    EXPECT_EQ(tenNotation->ReportSequence(), 77u);
    EXPECT_EQ(tenNotation->Location().rangeStart, ten->GetRange().begin);  // its new place
    EXPECT_TRUE(ById(13)->Has(Notation::cUserRead));
    EXPECT_EQ(NotationReference(*ById(13))->DateFalse(), Instant(2000 * cSecond));
    EXPECT_FALSE(ById(14)->Has(Notation::cUserRead));
    EXPECT_EQ(gRemoved, (std::vector<unsigned long long>{11, 12}));
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "removed"), "-11\r\n!12\r\n");
}

TEST_F(AdviceListReaderTest, BackgroundReceiverMakesAndCommitsItsOwnHolder) {
    const std::string content =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 5\r\n\r\nfive\r\n--A--\r\n";
    MessageFile& file = NewFile("bg.zkm", content);
    MergeBackgroundReceiver receiver(m_list);
    AdviceListMaker maker(receiver);
    maker.StartFile(file);
    maker.Receive(ConstData(reinterpret_cast<const byte*>(content.data()), static_cast<uint32_t>(content.size())));
    maker.End();
    EXPECT_EQ(Records(file), "0 0 - 0\n1 0 5 1\n");
    EXPECT_TRUE(receiver.Released());
    EXPECT_FALSE(testsupport::PathExists(file.GetTempNotationFileLocation().FullPathName()));
    EXPECT_EQ(file.GetNotationFile().RecordCount(), 2u);
}

// A receiver that only numbers, to watch its handles.
class Numberer : public AdviceListReceiver {
public:
    using AdviceListReceiver::AdviceListReceiver;
};

TEST_F(AdviceListReaderTest, AdjustIndicesMovesHandlesOrReleases) {
    const std::string content = "Content-Type: text/plain\r\nX-Kestle-Id: 1\r\n\r\n";
    MessageFile& a = NewFile("a.zkm", content);
    MessageFile& b = NewFile("b.zkm", content);
    MessageFile& c = NewFile("c.zkm", content);
    Merge(a, content);
    Merge(b, content);
    Merge(c, content);
    ASSERT_EQ(m_list.GetLength(), 3u);
    const struct {
        const char* name;
        uint32_t start, end;
        uint32_t expectedFirst;
        bool released;
    } rows[] = {
        {"run after the file", 2, 3, 1, false},
        {"run before the file", 0, 1, 0, false},
        {"run holding the file", 1, 2, 1, true},
        {"empty run", 1, 1, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Numberer numberer(m_list, b);
        numberer.Reset();
        numberer.Start(0);
        EXPECT_EQ(numberer.AdviceListIndex(), 1u);
        numberer.AdjustIndices(row.start, row.end, true);
        EXPECT_EQ(numberer.Released(), row.released);
        if (!row.released) {
            EXPECT_EQ(numberer.FirstIndex(), row.expectedFirst);
            EXPECT_EQ(numberer.AdviceListIndex(), row.expectedFirst);
            EXPECT_EQ(numberer.ParentAdviceListIndex(), row.expectedFirst);
        }
        // Released, further adjustments are ignored.
        numberer.ReleaseAll();
        numberer.AdjustIndices(0, 3, true);
        numberer.Reset();  // DigestReceiver state dropped before the receiver goes
    }
    // The index calls every registered receiver when it takes a file out.
    Numberer watching(m_list, c);
    watching.Reset();
    m_list.Problematic(a, true);
    EXPECT_EQ(watching.FirstIndex(), 1u);
    EXPECT_FALSE(watching.Released());
    m_list.Problematic(c, true);
    EXPECT_TRUE(watching.Released());
}

}  // namespace
