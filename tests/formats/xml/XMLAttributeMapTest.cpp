/*
 * Checks that an attribute map holds one entry per name, iterates in byte order and lets a later
 * value replace an earlier one, first on chosen names and then against std::map. Pairs writes a
 * map as one string in iteration order, so one comparison covers order, names and values.
 */
#include "formats/xml/XMLAttributeMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "support/XMLTestSupport.h"

namespace {

using testsupport::Str;
using testsupport::U8;

SharedUString<UTF8> Text(const std::string& text) { return SharedUString<UTF8>(MakeUString(U8(text))); }

std::string Pairs(const XMLAttributeMap& map) {
    std::string pairs;
    for (const auto& [name, value] : map) pairs += Str(name.Ref()) + "=" + Str(value.Ref()) + ";";
    return pairs;
}

TEST(XMLAttributeMapTest, NamesInByteOrderTheLaterValueWinning) {
    XMLAttributeMap map;
    // Eight calls leave seven entries because "b" comes twice. The name starting with 0xC3 must
    // sort last, which holds only if bytes compare as unsigned.
    for (const char* name : {"b", "ab", "a", "\xC3\xA9", "B", "b", "", "abc"}) map.Set(Text(name), Text(std::string(name) + "!"));
    EXPECT_EQ(Pairs(map), "=!;B=B!;a=a!;ab=ab!;abc=abc!;b=b!;\xC3\xA9=\xC3\xA9!;");
    map.Set(Text("ab"), Text("again"));
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(Str(map.Find(U8("ab"))->second.Ref()), "again");
    // Near misses: other case, a stored name with one more letter, and the first byte of a stored
    // two-byte name.
    for (const char* absent : {"A", "abcd", "aa", "c", "\xC3"}) EXPECT_EQ(map.Find(U8(absent)), map.end()) << absent;
    EXPECT_EQ(Pairs(XMLAttributeMap{}), "");
    EXPECT_EQ(XMLAttributeMap{}.Find(U8("a")), XMLAttributeMap{}.end());
    EXPECT_EQ(Pairs(XMLAttributeMap{{Text("y"), Text("1")}, {Text("x"), Text("2")}, {Text("y"), Text("3")}}),
              "x=2;y=3;");
}

// Against a standard map on random names, in and out of order.
TEST(XMLAttributeMapTest, AgreesWithAStandardMap) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        XMLAttributeMap map;
        std::map<std::string, std::string> reference;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Only 12 different names can arise, so repeats are frequent; the value is the turn
            // number and shows which call won.
            std::string name(random() % 3, 'a');
            name += static_cast<char>('a' + random() % 4);
            const std::string value = std::to_string(i);
            map.Set(Text(name), Text(value));
            reference[name] = value;
        }
        std::string expected;
        for (const auto& [name, value] : reference) expected += name + "=" + value + ";";
        ASSERT_EQ(Pairs(map), expected) << round;
        const XMLAttributeMap copy = map;
        EXPECT_EQ(Pairs(copy), expected);
    }
}

}  // namespace
