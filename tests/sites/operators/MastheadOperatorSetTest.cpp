// The operator list of the action-site masthead: which lines are accepted,
// how fields are found and decoded, the valid flags of look-alike
// operators, comparison and copying, and the operator site URLs.
#include <gtest/gtest.h>

#include <string>

#include "formats/url/URL.h"
#include "sites/operators/BuildOperatorGatherURL.h"
#include "sites/operators/MastheadOperatorSet.h"

namespace {

bool Load(MastheadOperatorSet& set, const std::string& text, bool decode = true) {
    return set.LoadMastheadOperatorSet(text.data(), static_cast<uint32_t>(text.size()), decode);
}

std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

const char* const cFirst = ":seq=1:cn=a:type=b:dbname=c:actions=Enable:";

TEST(MastheadOperatorSet, VersionLine) {
    struct Row {
        std::string text;
        bool loaded;
    } rows[] = {
        {std::string("version=2\n") + cFirst, true},
        {std::string("version=2\r\n") + cFirst, true},
        {std::string("version=2 \n") + cFirst, false},
        {std::string("version=3\n") + cFirst, false},
        {"version=2\n", false},   // 10 bytes: too short
        {"version=2\n\n\n", true},  // 12 bytes, no operator
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        MastheadOperatorSet set;
        set.AddMastheadOperator(9, "x", "y", "z", "Enable", false);
        EXPECT_EQ(row.loaded, Load(set, row.text));
        if (!row.loaded) {
            EXPECT_EQ(0u, set.Count());
        }
    }
    MastheadOperatorSet set;
    EXPECT_FALSE(set.LoadMastheadOperatorSet(nullptr, 20, true));
}

TEST(MastheadOperatorSet, WhichLinesCount) {
    struct Row {
        const char* line;
        bool accepted;
        bool actions;
    } rows[] = {
        {":seq=0:cn=a:type=b:dbname=c:actions=Enable:", false, false},
        {":seq=1:cn=a:type=b:dbname=c:actions=Enable:", true, true},
        {":seq=1:cn=a:type=b:dbname=c:actions=enable:", true, false},
        {":seq=1:cn=a:type=b:dbname=c:actions=Enable", false, false},  // last field never closed
        {":seq=2147483647:cn=a:type=b:dbname=c:actions=x:", true, false},
        {":seq=2147483648:cn=a:type=b:dbname=c:actions=x:", false, false},
        {":seq=1 2:cn=a:type=b:dbname=c:actions=x:", true, false},  // spaces ignored: 12
        {":seq=1a:cn=a:type=b:dbname=c:actions=x:", false, false},
        {":seq=1:cn=:type=b:dbname=c:actions=x:", false, false},
        {":dbname=c:actions=Enable:type=b:cn=a:seq=3:", true, true},  // any order
        {":seq=1:cn=a%zz:type=b:dbname=c:actions=x:", false, false},  // bad escape: field absent
        {":SEQ=1:cn=a:type=b:dbname=c:actions=x:", false, false},     // keys are case-sensitive
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        MastheadOperatorSet set;
        ASSERT_TRUE(Load(set, std::string("version=2\n") + row.line + "\n"));
        ASSERT_EQ(row.accepted ? 1u : 0u, set.Count());
        if (row.accepted) {
            EXPECT_EQ(row.actions, set.Operator(0).actionsEnabled);
        }
    }
}

TEST(MastheadOperatorSet, FieldsDecodedAndLinesSplit) {
    MastheadOperatorSet set;
    ASSERT_TRUE(Load(set,
                     "version=2\r\n"
                     ":seq=1:cn=Ann%20Lee:type=b:dbname=ann:actions=Enable:cn=ignored:\r\n\r\n"
                     "  :seq=2:cn=Bob:type=Operator:dbname=Bob%3a1:actions=Enable:dbis=TRUE:\r\n"));
    ASSERT_EQ(2u, set.Count());
    EXPECT_EQ("Ann Lee", Text(set.Operator(0).commonName));
    EXPECT_EQ("Bob:1", Text(set.Operator(1).databaseName));
    EXPECT_TRUE(set.Operator(1).databaseAuthenticated);
    EXPECT_EQ(2u, set.FindOperator("BOB:1").sequenceNumber);
    EXPECT_TRUE(set.ContainsOperator("ann"));
    EXPECT_THROW(set.Operator(2), BadOperatorIndex);

    const MastheadOperator& none = set.FindOperator("nobody");
    EXPECT_EQ(0u, none.sequenceNumber);
    EXPECT_EQ("Administrator", Text(none.type));
    EXPECT_FALSE(set.ContainsOperator("nobody"));

    // Without decoding a '%' is an ordinary byte.
    MastheadOperatorSet raw;
    ASSERT_TRUE(Load(raw, "version=2\n:seq=1:cn=a%zz:type=b:dbname=c:actions=x:\n", false));
    EXPECT_EQ("a%zz", Text(raw.Operator(0).commonName));
    // With LF line ends only (no CR anywhere), lines end at LF.
    MastheadOperatorSet lf;
    ASSERT_TRUE(Load(lf, std::string("version=2\n") + cFirst + "\n:seq=2:cn=d:type=e:dbname=f:actions=x:\n"));
    EXPECT_EQ(2u, lf.Count());
}

TEST(MastheadOperatorSet, LookAlikesAreNotValid) {
    MastheadOperatorSet set;
    set.AddMastheadOperator(1, "Ann", "Op", "a1", "Enable", false);
    set.AddMastheadOperator(2, "ANN", "op", "a2", "Enable", false);
    EXPECT_FALSE(set.Operator(0).valid);
    EXPECT_FALSE(set.Operator(1).valid);

    MastheadOperatorSet withDbis;
    withDbis.AddMastheadOperator(1, "Ann", "Op", "a1", "Enable", false);
    withDbis.AddMastheadOperator(2, "Ann", "Op", "a2", "Enable", true);
    EXPECT_TRUE(withDbis.Operator(0).valid);
    EXPECT_TRUE(withDbis.Operator(1).valid);
}

TEST(MastheadOperatorSet, EqualityAndCopy) {
    const std::string list = std::string("version=2\n") + cFirst + "\n:seq=2:cn=d:type=e:dbname=f:actions=x:\n";
    MastheadOperatorSet a, b;
    ASSERT_TRUE(Load(a, list));
    ASSERT_TRUE(Load(b, list));
    EXPECT_TRUE(a == b);
    MastheadOperatorSet copy;
    copy = a;
    EXPECT_TRUE(copy == a);
    EXPECT_TRUE(copy.Operator(0).actionsEnabled);
    MastheadOperatorSet other;
    ASSERT_TRUE(Load(other, std::string("version=2\n") + ":seq=1:cn=a:type=b:dbname=C:actions=Enable:\n" +
                                ":seq=2:cn=d:type=e:dbname=f:actions=x:\n"));
    EXPECT_TRUE(other == a);  // database names compare ignoring case
    ASSERT_TRUE(Load(other, std::string("version=2\n") + cFirst + "\n"));
    EXPECT_FALSE(other == a);
}

TEST(BuildOperatorGatherURL, ActionSiteSegmentBecomesOpsite) {
    auto Build = [](const char* url, uint32_t seq) {
        URL built = BuildOperatorGatherURL(URL(ConstData(url)), seq);
        return std::string(built.TextWithFragment().Chars(), built.TextWithFragment().Length());
    };
    EXPECT_EQ("http://r:52311/sites/opsite12", Build("http://r:52311/sites/actionsite", 12));
    EXPECT_EQ("http://r/x/opsite1", Build("http://r/x/ActionSite", 1));
    EXPECT_THROW(Build("http://r/x/actionsite/", 1), BadActionsiteURL);
    EXPECT_THROW(Build("http://r/x/myactionsite", 1), BadActionsiteURL);
    EXPECT_THROW(Build("", 1), BadActionsiteURL);
}

}  // namespace
