// The merging of the leaves of a list file by their many-part versions:
// each case of the merge rules, the header set taken over or combined,
// ordering by unsigned bytes, duplicates, an empty merge, and a larger
// random merge against a straightforward model of the rules.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "sites/filelists/FileListMerger.h"
#include "support/FileListFixtures.h"

namespace {

using filelisttest::RecordingReceiver;

using Versions = STDFileItem::Versions;

Versions V(std::vector<uint32_t> parts) {
    Versions v{};
    for (size_t i = 0; i < parts.size(); ++i) v.parts[i] = parts[i];
    return v;
}

// An entry with a tag in its size so the test can tell which leaf's entry survived.
STDFileItem E(const std::string& name, Versions created, Versions modified, uint32_t tag = 0) {
    return STDFileItem(Stringy("FILE"), URL(ConstData("http://r/" + name)), Stringy(ConstData(name)), Instant(0), tag,
                       OpenSSLHashValue(), created, modified, Stringy());
}

struct Leaf {
    Versions source;
    uint32_t version;
    std::vector<STDFileItem> entries;
};

RecordingReceiver Merge(const std::vector<Leaf>& leaves) {
    FileListMerger merger;
    merger.Reset();
    for (const Leaf& leaf : leaves) {
        FileListHeaderSet h;
        h.SetSourceVersions(leaf.source);
        h.SetVersion(leaf.version);
        FileListReceiver& r = merger.StartLeafList();
        r.Start(h);
        for (const STDFileItem& e : leaf.entries) r.ReceiveFileListEntry(e);
        r.ReceiveEnd();
    }
    RecordingReceiver out;
    merger.PutMergedFileList(out);
    return out;
}

std::vector<std::string> Tagged(const RecordingReceiver& r) {
    std::vector<std::string> out;
    for (const STDFileItem& e : r.entries) out.push_back(std::string(e.Name()) + ":" + std::to_string(e.Size()));
    return out;
}

TEST(FileListMerger, OneLeafDropsInconsistentEntriesAndSorts) {
    const RecordingReceiver r = Merge({{V({2, 0}), 5,
                                        {E("z", V({1}), V({2})), E("ahead", V({1}), V({3, 0})),
                                         E("backwards", V({2, 0}), V({1, 0})), E("b", V({1}), V({1})),
                                         E("a", V({0}), V({2}))}}});
    EXPECT_EQ(Tagged(r), (std::vector<std::string>{"a:0", "b:0", "z:0"}));
    EXPECT_EQ(r.headers.Version(), 5u);
    EXPECT_EQ(r.starts, 1);
    EXPECT_EQ(r.ends, 1);
}

TEST(FileListMerger, TheCasesOfANewerAndAnOlderLeaf) {
    struct Row {
        const char* name;
        std::vector<Leaf> leaves;
        std::vector<std::string> result;
        std::vector<uint32_t> source;
        uint32_t version;
    };
    const Row rows[] = {
        {"a newer leaf without b drops it",
         {{V({1, 0}), 1, {E("a", V({1}), V({1}), 1), E("b", V({1}), V({1}), 1)}},
          {V({2, 0}), 2, {E("a", V({1}), V({2}), 2)}}},
         {"a:2"},
         {2, 0},
         2},
        {"a newer leaf listing b unchanged keeps its b",
         {{V({1, 0}), 1, {E("a", V({1}), V({1}), 1), E("b", V({1}), V({1}), 1)}},
          {V({2, 0}), 2, {E("a", V({1}), V({2}), 2), E("b", V({1}), V({1}), 2)}}},
         {"a:2", "b:2"},
         {2, 0},
         2},
        {"an older leaf keeps the base's a and drops its own c",
         {{V({2, 0}), 7, {E("a", V({1}), V({2}), 1)}}, {V({1, 0}), 3, {E("a", V({1}), V({1}), 2), E("c", V({1}), V({1}), 2)}}},
         {"a:1"},
         {2, 0},
         7},
        {"leaves on two branches: the older leaf's unlisted b at a version it knows goes",
         {{V({2, 1}), 7, {E("a", V({1, 1}), V({2, 1}), 1), E("b", V({1, 1}), V({1, 1}), 1)}},
          {V({1, 2}), 3, {E("a", V({1, 1}), V({1, 2}), 2), E("c", V({1, 2}), V({1, 2}), 2)}}},
         {"a:1", "c:2"},
         {2, 2},
         7},
        {"a base entry newer than the leaf knows stays",
         {{V({1, 1}), 1, {E("x", V({1, 1}), V({1, 1}), 1)}}, {V({2, 0}), 2, {}}},
         {"x:1"},
         {2, 1},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingReceiver r = Merge(row.leaves);
        EXPECT_EQ(Tagged(r), row.result);
        for (size_t i = 0; i < row.source.size(); ++i) EXPECT_EQ(r.headers.SourceVersions().Part(i), row.source[i]);
        EXPECT_EQ(r.headers.Version(), row.version);
    }
}

TEST(FileListMerger, HeaderSetsWithoutSourceVersionsAreTakenWhole) {
    FileListMerger merger;
    FileListHeaderSet first;
    first.SetVersion(3);
    first.SetFullSiteURLText(ConstData("http://first/"));
    FileListHeaderSet second;
    second.SetVersion(4);
    second.SetUniqueId(8);
    merger.StartLeafList().Start(first);
    merger.ReceiveEnd();
    EXPECT_EQ(filelisttest::Text(merger.MergedHeaders().FullSiteURLText()), "http://first/");
    merger.StartLeafList().Start(second);
    merger.ReceiveEnd();
    EXPECT_EQ(merger.MergedHeaders().Version(), 4u);
    EXPECT_EQ(merger.MergedHeaders().UniqueId(), 8u);
    EXPECT_TRUE(merger.MergedHeaders().FullSiteURLText().IsEmpty());

    // Once a leaf had source versions, later leaves change only those and
    // (when not older) the version.
    FileListHeaderSet third;
    third.SetVersion(9);
    third.SetSourceVersions(V({1}));
    third.SetUniqueId(1);
    merger.StartLeafList().Start(third);
    merger.ReceiveEnd();
    FileListHeaderSet fourth;
    fourth.SetVersion(10);
    fourth.SetSourceVersions(V({0, 5}));
    fourth.SetUniqueId(2);
    merger.StartLeafList().Start(fourth);
    merger.ReceiveEnd();
    EXPECT_EQ(merger.MergedHeaders().UniqueId(), 1u);
    EXPECT_EQ(merger.MergedHeaders().Version(), 9u);  // (1) <= (0, 5) is false: the leaf is older
    EXPECT_EQ(merger.MergedHeaders().SourceVersions().Part(0), 1u);
    EXPECT_EQ(merger.MergedHeaders().SourceVersions().Part(1), 5u);
}

TEST(FileListMerger, EmptyMergeDuplicatesAndByteOrder) {
    FileListMerger merger;
    RecordingReceiver none;
    merger.PutMergedFileList(none);
    EXPECT_EQ(none.starts, 1);
    EXPECT_EQ(none.ends, 1);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.headers.Version(), 0u);

    const RecordingReceiver r = Merge({{V({1}), 1,
                                        {E("dup", V({1}), V({1}), 1), E("\xC3\xA9", V({1}), V({1})),
                                         E("B", V({1}), V({1})), E("dup", V({1}), V({1}), 2), E("a", V({1}), V({1})),
                                         E("ab", V({1}), V({1}))}}});
    std::vector<std::string> names = r.Names();
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "dup", "dup", "\xC3\xA9"}));
}

// A model of the rules over (name, modification versions) on two parts,
// checked on random merges of up to four leaves.
TEST(FileListMerger, RandomMergesFollowTheRules) {
    std::mt19937 random(6108);
    auto R = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<Leaf> leaves;
        const int leafCount = 1 + static_cast<int>(R(4));
        for (int l = 0; l < leafCount; ++l) {
            Leaf leaf{V({1 + R(3), R(3)}), static_cast<uint32_t>(l + 1), {}};
            for (int n = 0; n < 6; ++n) {
                if (R(2)) continue;
                const Versions m = V({R(4), R(3)});
                leaf.entries.push_back(E(std::string(1, static_cast<char>('a' + n)), V({0}), m,
                                         static_cast<uint32_t>(l * 100 + m.parts[0] * 10 + m.parts[1])));
            }
            leaves.push_back(leaf);
        }
        // The model: the same steps on plain maps.
        std::map<std::string, STDFileItem> base;
        Versions merged{};
        for (const Leaf& leaf : leaves) {
            const Versions baseVersions = merged;
            const bool notOlder = ConstManyVersionRef(baseVersions) <= ConstManyVersionRef(leaf.source);
            bool anySource = false;
            for (uint32_t p : merged.parts) anySource = anySource || p;
            merged = anySource ? Sup(leaf.source, merged) : leaf.source;
            std::map<std::string, STDFileItem> result;
            for (const STDFileItem& e : leaf.entries) {
                if (!Dominates(leaf.source, e.ModificationVersions())) continue;
                const auto b = base.find(std::string(e.Name()));
                if (b == base.end()) {
                    if (!StrictlyDominates(baseVersions, e.ModificationVersions())) result.emplace(std::string(e.Name()), e);
                    continue;
                }
                const bool x = Dominates(baseVersions, e.ModificationVersions());
                const bool y = Dominates(leaf.source, b->second.ModificationVersions());
                const bool keepBase = notOlder ? (x && !y) : (x || !y);
                result.emplace(std::string(e.Name()), keepBase ? b->second : e);
            }
            for (const auto& [name, b] : base) {
                if (result.count(name)) continue;
                if (StrictlyDominates(leaf.source, b.ModificationVersions())) continue;
                result.emplace(name, b);
            }
            base = result;
        }
        std::vector<std::string> expected;
        for (const auto& [name, e] : base) expected.push_back(name + ":" + std::to_string(e.Size()));
        EXPECT_EQ(Tagged(Merge(leaves)), expected);
    }
}

}  // namespace
