#include "formats/URL.h"
#include "formats/URLInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(ConstData data) { return MakeString(data); }

TEST(URLInfoTest, ComponentsOfAFullURL) {
    const URL url(ConstData("s://u:p@h:8080/a/b;p?q#f"));
    const URLInfo info(url);
    ASSERT_TRUE(info.HasScheme());
    EXPECT_EQ(S(info.Scheme()), "s");
    EXPECT_EQ(S(info.Authority().Text()), "u:p@h:8080");
    EXPECT_EQ(S(info.UserInfo().Text()), "u:p");
    EXPECT_EQ(S(info.Host()), "h");
    ASSERT_TRUE(info.HasPort());
    EXPECT_EQ(info.Port(), 8080u);
    EXPECT_EQ(S(info.Path().Text()), "/a/b;p");
    EXPECT_EQ(S(info.Query().Text()), "q");
    EXPECT_EQ(S(info.Fragment().Text()), "f");
    EXPECT_EQ(S(url.TextWithFragment()), "s://u:p@h:8080/a/b;p?q#f");
}

}  // namespace
