/*
 * Pins down the comparison of NUL-terminated texts, with each other and with byte spans, and the
 * ring of links through which the holders of one buffer know of each other. The comparison tests
 * expect exact values, not just signs. The ring tests list a ring with Ring, where the order
 * counts, and check its backward links with Consistent. SharedText then puts such a link to use:
 * its copies share one string, and the destructor of the last one frees it.
 */
#include "foundation/strings/ConstCString.h"
#include "foundation/strings/SharingLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ConstCStringTest, CompareTexts) {
    struct Row {
        const char* a;
        const char* b;
        // The difference of the first two bytes that differ, taken as unsigned, with the closing
        // NUL counting as 0. "ab" against "abc" gives 0 - 'c', which is -99, and "\xff" against
        // "\x01" gives 255 - 1 = 254.
        int32_t expected;
    } rows[] = {
        {"ab", "ab", 0}, {"ab", "abc", -'c'}, {"abc", "ab", 'c'}, {"a", "b", -1}, {"", "", 0},
        {"\xff", "\x01", 254}, {"", "x", -'x'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(Compare(ConstCString(row.a), ConstCString(row.b)), row.expected);
        EXPECT_EQ(ConstCString(row.a) == ConstCString(row.b), row.expected == 0);
        EXPECT_EQ(ConstCString(row.a) >= ConstCString(row.b), row.expected >= 0);
    }
    const char* same = "xyz";
    EXPECT_EQ(Compare(ConstCString(same), ConstCString(same)), 0);
    // A null pointer counts as a text of length 0.
    EXPECT_EQ(ConstCString(nullptr).Length(), 0u);
    EXPECT_EQ(ConstCString("hello").Length(), 5u);
}

TEST(ConstCStringTest, CompareWithSpans) {
    struct Row {
        const char* a;
        std::string d;
        // A span has no closing NUL, so a text that ends first gives -1 instead of a byte
        // difference. For "a" against the two bytes 'a' and NUL a difference would be 0 and make
        // them equal. A text that outlasts the span gives its next byte, as "ab" against "a" gives
        // 'b'.
        int32_t expected;
    } rows[] = {
        {"ab", "abc", -1},
        {"ab", "a", 'b'},
        {"ab", "ab", 0},
        {"ab", "ac", -1},
        {"b", "abc", 1},
        {"", "", 0},
        {"", "a", -1},
        {"a", std::string("a\0", 2), -1},  // a NUL in the span is a byte like any other
        {"\xe9", "e", 0xe9 - 'e'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.d);
        EXPECT_EQ(Compare(ConstCString(row.a), ConstData(row.d)), row.expected);
        EXPECT_EQ(ConstCString(row.a) == ConstData(row.d), row.expected == 0);
        EXPECT_EQ(ConstCString(row.a) >= ConstData(row.d), row.expected >= 0);
    }
    // A span at the text's own address is compared by its bytes, too.
    const char* text = "abc";
    EXPECT_EQ(Compare(ConstCString(text), ConstData(text, 3u)), 0);
    // The span stops after "ab", so the text's next byte, 'c', is the result although both share
    // one address.
    EXPECT_EQ(Compare(ConstCString(text), ConstData(text, 2u)), 'c');
    EXPECT_EQ(Compare(ConstCString(text), ConstData()), 'a');
}

// The members of a ring, starting at a link and following next.
std::vector<const SharingLink*> Ring(const SharingLink& start) {
    std::vector<const SharingLink*> members{&start};
    for (const SharingLink* link = start.Next(); link != &start; link = link->Next()) members.push_back(link);
    return members;
}

// Every link's neighbours point back at it.
bool Consistent(const SharingLink& start) {
    // Ring follows next links alone, so a wrong previous link shows up only here.
    for (const SharingLink* link : Ring(start)) {
        if (link->Next()->Previous() != link || link->Previous()->Next() != link) return false;
    }
    return true;
}

TEST(SharingLinkTest, CopiesJoinAfterTheOriginal) {
    SharingLink a;
    EXPECT_TRUE(a.IsAlone());
    SharingLink b(a);
    // A copy goes directly behind its original, so c comes between a and b, and the newest copy
    // stands nearest.
    SharingLink c(a);
    EXPECT_EQ(Ring(a), (std::vector<const SharingLink*>{&a, &c, &b}));
    EXPECT_TRUE(Consistent(a));
    {
        SharingLink d(c);
        EXPECT_EQ(Ring(a).size(), 4u);
    }
    // The destructor of d has taken it out again and closed the gap, with the order of the others
    // unchanged.
    EXPECT_EQ(Ring(a), (std::vector<const SharingLink*>{&a, &c, &b}));
    EXPECT_TRUE(Consistent(a));
}

TEST(SharingLinkTest, AssignmentMovesToTheOtherRing) {
    SharingLink a;
    SharingLink b(a);
    SharingLink x;
    SharingLink y(x);
    // Assignment first takes b out of its old ring, which leaves a alone, and then joins it to
    // x's.
    b = x;
    EXPECT_TRUE(a.IsAlone());
    EXPECT_EQ(Ring(x).size(), 3u);
    EXPECT_TRUE(Consistent(x));
    // Assigning a link to itself must leave it in its ring.
    b = b;
    EXPECT_EQ(Ring(x).size(), 3u);
    EXPECT_TRUE(Consistent(x));
    b = a;
    EXPECT_EQ(Ring(a), (std::vector<const SharingLink*>{&a, &b}));
    EXPECT_EQ(Ring(x), (std::vector<const SharingLink*>{&x, &y}));
}

TEST(SharingLinkTest, SwapNeighboursAndAcrossRings) {
    SharingLink a;
    SharingLink b(a);
    SharingLink c(b);  // a, b, c
    a.swap(b);         // neighbours trade places: b, a, c
    EXPECT_EQ(Ring(b), (std::vector<const SharingLink*>{&b, &a, &c}));
    EXPECT_TRUE(Consistent(a));
    SharingLink lone;
    lone.swap(c);  // c leaves, lone takes its place
    EXPECT_TRUE(c.IsAlone());
    EXPECT_EQ(Ring(b), (std::vector<const SharingLink*>{&b, &a, &lone}));
    SharingLink p;
    SharingLink q(p);
    // The links come from different rings: q takes a's place between b and lone, and a takes q's
    // place behind p.
    q.swap(a);
    EXPECT_EQ(Ring(b), (std::vector<const SharingLink*>{&b, &q, &lone}));
    EXPECT_EQ(Ring(p), (std::vector<const SharingLink*>{&p, &a}));
    EXPECT_TRUE(Consistent(b));
    EXPECT_TRUE(Consistent(p));
    SharingLink pair1;
    SharingLink pair2(pair1);
    // In a ring of two each link is both neighbours of the other, so the swap leaves the ring as
    // it was.
    pair1.swap(pair2);
    EXPECT_EQ(Ring(pair1), (std::vector<const SharingLink*>{&pair1, &pair2}));
    EXPECT_TRUE(Consistent(pair1));
}

TEST(SharingLinkTest, MovesTakeThePlaceOfTheSource) {
    SharingLink a;
    SharingLink b(a);
    SharingLink c(b);  // a, b, c
    // A move takes over the exact place of b, whereas a copy would stand behind it and leave b in
    // the ring.
    SharingLink moved(std::move(b));
    EXPECT_TRUE(b.IsAlone());
    EXPECT_EQ(Ring(a), (std::vector<const SharingLink*>{&a, &moved, &c}));
    EXPECT_TRUE(Consistent(a));
    SharingLink x;
    SharingLink y(x);
    y = std::move(c);  // y leaves x's ring for c's place
    EXPECT_TRUE(x.IsAlone());
    EXPECT_TRUE(c.IsAlone());
    EXPECT_EQ(Ring(a), (std::vector<const SharingLink*>{&a, &moved, &y}));
    EXPECT_TRUE(Consistent(a));
    y = std::move(y);
    EXPECT_EQ(Ring(a).size(), 3u);
    SharingLink lone;
    SharingLink fromLone(std::move(lone));
    EXPECT_TRUE(fromLone.IsAlone());
    EXPECT_TRUE(lone.IsAlone());
}

// The use the ring is for: the last holder frees the shared buffer.
class SharedText {
public:
    explicit SharedText(const char* text) : m_text(new std::string(text)) {}
    // Copies the pointer, not the string, and the copied link joins the ring of the other holder.
    // The two together keep the count of holders right.
    SharedText(const SharedText& other) = default;
    ~SharedText() {
        // The body runs before m_link is destroyed, so this holder is still in the ring. Being
        // alone there means that nobody else has the pointer.
        if (m_link.IsAlone()) delete m_text;
    }
    const std::string* Buffer() const { return m_text; }

private:
    std::string* m_text;
    SharingLink m_link;
};

TEST(SharingLinkTest, LastHolderFreesTheBuffer) {
    auto* first = new SharedText("shared");
    SharedText second(*first);
    auto* third = new SharedText(second);
    EXPECT_EQ(first->Buffer(), third->Buffer());
    // The original goes first, so the string has to outlive the object that allocated it.
    delete first;
    delete third;
    EXPECT_EQ(*second.Buffer(), "shared");  // the leak sanitizer checks the final free
}

}  // namespace
