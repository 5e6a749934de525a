// The action presence scan: a content file is read until the item with the
// wanted id begins, through the same MIME readers that index it.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/ActionExistsReceiver.h"
#include "support/TestSupport.h"

namespace {

std::string Leaf(const std::string& idField, const std::string& subject) {
    std::string text;
    if (!idField.empty()) text += "X-Kestle-Id: " + idField + "\r\n";
    return text + "Subject: " + subject + "\r\n\r\nbody of " + subject + "\r\n";
}

std::string Digest(const std::string& headers, const std::vector<std::string>& parts) {
    std::string text = headers + "Content-Type: multipart/digest; boundary=\"=b=\"\r\n\r\n";
    for (const std::string& part : parts) text += "--=b=\r\n\r\n" + part;
    return text + "--=b=--\r\n";
}

// Feeds the text in chunks of the given size; stops after the chunk in
// which found was set, as the gather manager does. Returns the bytes fed.
size_t Scan(const std::string& text, uint64_t wanted, size_t chunk, bool& found) {
    ActionExistsReceiver receiver(wanted);
    AdviceMaker maker(receiver);
    maker.StartFile();
    size_t fed = 0;
    while (fed < text.size() && !receiver.found) {
        const size_t piece = std::min(chunk, text.size() - fed);
        maker.Receive(ConstData(text.data() + fed, static_cast<uint32_t>(piece)));
        fed += piece;
    }
    if (!receiver.found) maker.EndFile();
    found = receiver.found;
    return fed;
}

struct ScanCase {
    const char* name;
    std::string text;
    uint64_t wanted;
    bool found;
};

TEST(ActionExistsReceiver, FindsTheWantedItemAndNothingElse) {
    const std::string three = Digest("", {Leaf("11", "one"), Leaf("12", "two"), Leaf("13", "three")});
    const ScanCase cases[] = {
        {"third leaf of a digest", three, 13, true},
        {"first leaf of a digest", three, 11, true},
        {"absent id", three, 14, false},
        {"spaces between digits", Digest("", {Leaf("1 2\t3", "spaced")}), 123, true},
        {"container carries the id for its leaf", Digest("X-Kestle-Id: 5\r\n", {Leaf("", "inner")}), 5, true},
        {"a leaf without id takes the one before it", Digest("", {Leaf("21", "a"), Leaf("", "b")}), 21, true},
        {"not a number", Digest("", {Leaf("12x", "bad")}), 12, false},
        {"beyond 64 bits", Digest("", {Leaf("18446744073709551616", "big")}), 0, false},
        {"largest 64-bit id", Digest("", {Leaf("18446744073709551615", "max")}), 18446744073709551615ull, true},
        {"a container's own id is no item", Digest("X-Kestle-Id: 9\r\n", {Leaf("8", "inner")}), 9, false},
        {"a single leaf file", Leaf("77", "alone"), 77, true},
    };
    for (const ScanCase& c : cases) {
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            bool found = false;
            Scan(c.text, c.wanted, chunk, found);
            EXPECT_EQ(found, c.found);
        }
    }
}

TEST(ActionExistsReceiver, ReadingStopsAtTheWantedItem) {
    std::vector<std::string> parts;
    for (int i = 0; i < 50; ++i) parts.push_back(Leaf(std::to_string(100 + i), "item " + std::to_string(i)));
    const std::string text = Digest("", parts);
    bool found = false;
    const size_t fed = Scan(text, 102, 16, found);
    ASSERT_TRUE(found);
    // Found as the third item's body starts: before the fourth item.
    EXPECT_LT(fed, text.find("X-Kestle-Id: 103"));
    EXPECT_GT(fed, text.find("X-Kestle-Id: 102"));
}

TEST(ActionExistsReceiver, ScansAFileOnDisk) {
    testsupport::TempDir dir;
    const std::string path = dir / "c.zkm";
    testsupport::WriteWholeFile(path, Digest("", {Leaf("1", "a"), Leaf("2", "b")}));
    EXPECT_TRUE(ActionExistsInFile(FileLocation(path.c_str()), 2));
    EXPECT_FALSE(ActionExistsInFile(FileLocation(path.c_str()), 3));
}

}  // namespace
