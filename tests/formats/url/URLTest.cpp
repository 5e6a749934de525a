#include "formats/url/URL.h"
#include "formats/url/URLBuilder.h"
#include "formats/url/URLInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using Text = std::optional<std::string>;
const Text none = std::nullopt;

std::string S(ConstData data) { return MakeString(data); }
std::string S(const URL& url) { return S(url.TextWithFragment()); }
URL U(const std::string& text) { return URL(ConstData(text)); }

using testsupport::Hex;
using testsupport::Unhex;

// The oracle's answer lines for a batch of inputs, one per input.
std::vector<std::string> Oracle(const std::vector<std::string>& args, const std::vector<std::string>& inputs) {
    return testsupport::OracleLines("oracles/urls.py", args, inputs);
}

// The component, or none when its accessor throws its missing-component error.
Text Component(const std::function<ConstData()>& accessor) {
    try {
        return S(accessor());
    } catch (const InvalidURLInfoUse&) {
        return none;
    }
}

// Runs fn and expects it to throw E with the given what() text.
template <typename E>
void ExpectFailure(const std::function<void()>& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
        const InvalidURLInfoUse& family = e;
        EXPECT_STREQ(family.what(), message.c_str());
    }
}

// ---- parsing ----------------------------------------------------------------

struct ParseRow {
    std::string text;
    Text scheme, authority, userInfo, host, path, query, fragment;
    bool opaque;
};

TEST(URLInfoTest, ComponentsTable) {
    const ParseRow rows[] = {
        {"s://u:p@h:8080/a/b;p?q#f", "s", "u:p@h:8080", "u:p", "h", "/a/b;p", "q", "f", false},
        {"s://h:/x", "s", "h:", none, "h", "/x", none, none, false},
        {"mailto:a?b", "mailto", none, none, none, none, none, none, true},
        {"mailto:a#f", "mailto", none, none, none, none, none, "f", true},
        {"//g/x", none, "g", none, "g", "/x", none, none, false},
        {"/a/b", none, none, none, none, "/a/b", none, none, false},
        {"file:///x", "file", "", none, "", "/x", none, none, false},
        {"file:////var/x", "file", "", none, "", "//var/x", none, none, false},
        {"s://h?q", "s", "h", none, "h", none, "q", none, false},
        {"s://h#f", "s", "h", none, "h", none, none, "f", false},
        {"s://h", "s", "h", none, "h", none, none, none, false},
        {"s://u@v@h:1/", "s", "u@v@h:1", "u@v", "h", "/", none, none, false},
        {"s://h/a@b:c", "s", "h", none, "h", "/a@b:c", none, none, false},
        {"s:/a?b/c#d/e", "s", none, none, none, "/a", "b/c", "d/e", false},
        {"s://h/a?b#c?d#e", "s", "h", none, "h", "/a", "b", "c?d#e", false},
        {"s://h/a?b//c:d@e", "s", "h", none, "h", "/a", "b//c:d@e", none, false},
        {"?y", none, none, none, none, "", "y", none, false},
        {"#s", none, none, none, none, "", none, "s", false},
        {"", none, none, none, none, "", none, none, false},
        {"g;x/h", none, none, none, none, "g;x/h", none, none, false},
        {"S+1.-://h", "S+1.-", "h", none, "h", none, none, none, false},
        // A ':' after bytes a scheme cannot hold belongs to a relative path.
        {"a/b:c", none, none, none, none, "a/b:c", none, none, false},
        {"./a:b", none, none, none, none, "./a:b", none, none, false},
        {"1s:x", none, none, none, none, "1s:x", none, none, false},
        {":x", none, none, none, none, ":x", none, none, false},
        {"g?x:y", none, none, none, none, "g", "x:y", none, false},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.text);
        const URLInfo info{ConstData(row.text)};
        EXPECT_EQ(info.HasScheme(), row.scheme.has_value());
        EXPECT_EQ(Component([&] { return info.Scheme(); }), row.scheme);
        EXPECT_EQ(info.HasAuthority(), row.authority.has_value());
        EXPECT_EQ(Component([&] { return info.Authority().Text(); }), row.authority);
        EXPECT_EQ(Component([&] { return info.UserInfo().Text(); }), row.userInfo);
        EXPECT_EQ(Component([&] { return info.Host(); }), row.host);
        EXPECT_EQ(info.HasPath(), row.path.has_value());
        EXPECT_EQ(Component([&] { return info.Path().Text(); }), row.path);
        EXPECT_EQ(Component([&] { return info.Query().Text(); }), row.query);
        EXPECT_EQ(Component([&] { return info.Fragment().Text(); }), row.fragment);
        EXPECT_EQ(info.IsOpaque(), row.opaque);
        EXPECT_EQ(info.HasRelativePath(), !row.scheme && !row.authority);
        const std::string withoutFragment = row.text.substr(0, row.text.find('#'));
        EXPECT_EQ(S(info.TextWithoutFragment()), withoutFragment);
    }
}

TEST(URLInfoTest, SchemeSpecificPartAndEndOfAuthority) {
    const URLInfo opaque{ConstData("mailto:a?b#f")};
    EXPECT_EQ(S(opaque.SchemeSpecificPart().Text()), "a?b");
    const std::string text = "s://h:1?q";
    const URLInfo info{ConstData(text)};
    EXPECT_EQ(info.EndOfAuthority(), reinterpret_cast<const byte*>(text.data()) + text.find('?'));
    EXPECT_EQ(S(info.SchemeSpecificPart().Text()), "//h:1?q");
}

TEST(URLInfoTest, Ports) {
    struct Row {
        std::string text;
        bool hasPort;
        std::optional<uint32_t> port;  // none: InvalidPortNumber
    };
    const Row rows[] = {
        {"s://h:8080/", true, 8080},   {"s://h:0", true, 0},
        {"s://h:4294967295/", true, 4294967295u},
        {"s://h:4294967296/", true, std::nullopt},
        {"s://h:99999999999/", true, std::nullopt},
        {"s://h:8a/", true, std::nullopt}, {"s://h:80:90/", true, std::nullopt},
        {"s://h:-1/", true, std::nullopt},
        {"s://h:/x", false, std::nullopt},  {"s://h/x:80", false, std::nullopt},
        {"s://u:1@h/", false, std::nullopt}, {"s://u:1@h:2/", true, 2},
        {"s://h?:80", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const URLInfo info{ConstData(row.text)};
        EXPECT_EQ(info.HasPort(), row.hasPort);
        if (!row.hasPort) {
            EXPECT_THROW(info.Port(), NoPortError);
        } else if (row.port) {
            EXPECT_EQ(info.Port(), *row.port);
        } else {
            EXPECT_THROW(info.Port(), InvalidPortNumber);
        }
    }
}

TEST(URLInfoTest, MissingComponentsThrowTheirErrors) {
    const URLInfo bare{ConstData("x")};
    const URLInfo hostOnly{ConstData("s://h")};
    ExpectFailure<NoSchemeError>([&] { bare.Scheme(); }, "URLInfo: Attempt to use missing Scheme.");
    ExpectFailure<NoSchemeError>([&] { bare.SchemeSpecificPart(); }, "URLInfo: Attempt to use missing Scheme.");
    ExpectFailure<NoAuthorityError>([&] { bare.Authority(); }, "URLInfo: Attempt to use missing Authority.");
    ExpectFailure<NoAuthorityError>([&] { bare.EndOfAuthority(); }, "URLInfo: Attempt to use missing Authority.");
    ExpectFailure<NoUserInfoError>([&] { bare.UserInfo(); }, "URLInfo: Attempt to use missing UserInfo.");
    ExpectFailure<NoUserInfoError>([&] { hostOnly.UserInfo(); }, "URLInfo: Attempt to use missing UserInfo.");
    ExpectFailure<NoHostError>([&] { bare.Host(); }, "URLInfo: Attempt to use missing Host.");
    ExpectFailure<NoPortError>([&] { bare.Port(); }, "URLInfo: Attempt to use missing Port.");
    ExpectFailure<NoPortError>([&] { hostOnly.Port(); }, "URLInfo: Attempt to use missing Port.");
    ExpectFailure<InvalidPortNumber>([&] { URLInfo(ConstData("s://h:1x")).Port(); }, "URLInfo: Invalid port number.");
    ExpectFailure<NoPathError>([&] { hostOnly.Path(); }, "URLInfo: Attempt to use missing Path.");
    ExpectFailure<NoPathError>([&] { URLInfo(ConstData("mailto:a")).Path(); }, "URLInfo: Attempt to use missing Path.");
    ExpectFailure<NoQueryError>([&] { bare.Query(); }, "URLInfo: Attempt to use missing Query.");
    ExpectFailure<NoFragmentError>([&] { bare.Fragment(); }, "URLInfo: Attempt to use missing Fragment.");
    const NoPortError error;
    EXPECT_STREQ(error.ClassName(), "NoPortError");
}

// What the rest of the agent reads of a URL: the has-scheme flag, the scheme,
// the port and the authority as written.
TEST(URLInfoTest, ServiceAddressParts) {
    const URL url(ConstData("http://relay.example:52311/cgi-bin/x?y"));
    const URLInfo info(url);
    ASSERT_TRUE(info.HasScheme());
    EXPECT_EQ(S(info.Scheme()), "http");
    ASSERT_TRUE(info.HasPort());
    EXPECT_EQ(info.Port(), 52311u);
    EXPECT_EQ(S(info.Authority().Text()), "relay.example:52311");
    EXPECT_EQ(S(Stringy(info.Authority().Text()).AsConstData()), "relay.example:52311");

    const URLInfo noPort{ConstData("https://h%41st/")};
    EXPECT_FALSE(noPort.HasPort());
    EXPECT_EQ(S(noPort.Authority().Text()), "h%41st");  // not decoded
    EXPECT_FALSE(URLInfo(ConstData("relay:52311")).HasAuthority());
}

TEST(URLInfoTest, SplitAgreesWithPython) {
    const std::vector<std::string> schemes = {"", "http:", "s:", "a+b.c-d:", "file:"};
    const std::vector<std::string> authorities = {"", "//h", "//h:80", "//u@h", "//u:p@h:8080", "//",
                                                  "//h:", "//x@y@h:1", "//h:8a", "//h:70000", "//%41b~!$&'()*+,;="};
    const std::vector<std::string> absolutePaths = {"", "/", "/a", "/a/b;p", "/a/b/", "//x", "/%7e:@", "/a/./../b"};
    const std::vector<std::string> relativePaths = {"", "a/b", "./g", "../x:y", "g;x", "a@b", "%3a/b"};
    const std::vector<std::string> queries = {"", "?", "?q", "?a=1&b=2", "?x/y?z", "?@:/"};
    const std::vector<std::string> fragments = {"", "#", "#f", "#a#b", "#?x/y"};

    std::mt19937 random(20240601);
    auto pick = [&](const std::vector<std::string>& pool) { return pool[random() % pool.size()]; };
    std::vector<std::string> urls;
    for (int i = 0; i < 400; ++i) {
        const std::string scheme = pick(schemes);
        const std::string authority = pick(authorities);
        // Without a scheme or an authority the path is relative; with either
        // it must begin with '/' (an opaque URL reads '?' differently).
        std::string path = scheme.empty() && authority.empty() ? pick(relativePaths) : pick(absolutePaths);
        if (!scheme.empty() && authority.empty() && path.empty()) path = "/";
        if (!authority.empty() && path.starts_with("//")) path = "/";
        urls.push_back(scheme + authority + path + pick(queries) + pick(fragments));
    }
    const std::vector<std::string> answers = Oracle({"split"}, urls);
    for (size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        std::istringstream fields(answers[i]);
        std::string scheme, netloc, path, query, fragment, port;
        fields >> scheme >> netloc >> path >> query >> fragment >> port;
        auto decode = [](const std::string& field) -> Text {
            if (field.empty() || field[0] == '-') return none;
            return Unhex(field.substr(1));
        };
        const URLInfo info{ConstData(urls[i])};
        EXPECT_EQ(Component([&] { return info.Scheme(); }), decode(scheme));
        EXPECT_EQ(Component([&] { return info.Authority().Text(); }), decode(netloc));
        EXPECT_EQ(Component([&] { return info.Path().Text(); }).value_or(""), decode(path));
        EXPECT_EQ(Component([&] { return info.Query().Text(); }), decode(query));
        EXPECT_EQ(Component([&] { return info.Fragment().Text(); }), decode(fragment));
        if (port != "-") {
            ASSERT_TRUE(info.HasPort());
            EXPECT_EQ(info.Port(), std::stoul(port));
        }
    }
}

// ---- resolution --------------------------------------------------------------

struct ResolveRow {
    std::string reference;
    std::string rfc3986;  // the RFC's answer
    std::string ours;     // where resolution deliberately differs; empty when it agrees
};

// RFC 3986 section 5.4 against its base. Four answers differ on purpose: a
// URL built after an authority always has a path ("//g" gives "http://g/", the
// same resource for http); a reference of only a query replaces the last
// component, as RFC 2396 did; and an absolute path is kept as written, dot
// segments included, as RFC 2396 did.
TEST(URLResolutionTest, Rfc3986Examples) {
    const URL base(ConstData("http://a/b/c/d;p?q"));
    const ResolveRow rows[] = {
        // the RFC's normal examples (section 5.4.1)
        {"g:h", "g:h", ""},
        {"g", "http://a/b/c/g", ""},
        {"./g", "http://a/b/c/g", ""},
        {"g/", "http://a/b/c/g/", ""},
        {"/g", "http://a/g", ""},
        {"//g", "http://g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y", "http://a/b/c/?y"},
        {"g?y", "http://a/b/c/g?y", ""},
        {"#s", "http://a/b/c/d;p?q#s", ""},
        {"g#s", "http://a/b/c/g#s", ""},
        {"g?y#s", "http://a/b/c/g?y#s", ""},
        {";x", "http://a/b/c/;x", ""},
        {"g;x", "http://a/b/c/g;x", ""},
        {"g;x?y#s", "http://a/b/c/g;x?y#s", ""},
        {"", "http://a/b/c/d;p?q", ""},
        {".", "http://a/b/c/", ""},
        {"./", "http://a/b/c/", ""},
        {"..", "http://a/b/", ""},
        {"../", "http://a/b/", ""},
        {"../g", "http://a/b/g", ""},
        {"../..", "http://a/", ""},
        {"../../", "http://a/", ""},
        {"../../g", "http://a/g", ""},
        // the RFC's abnormal examples (section 5.4.2)
        {"../../../g", "http://a/g", ""},
        {"../../../../g", "http://a/g", ""},
        {"/./g", "http://a/g", "http://a/./g"},
        {"/../g", "http://a/g", "http://a/../g"},
        {"g.", "http://a/b/c/g.", ""},
        {".g", "http://a/b/c/.g", ""},
        {"g..", "http://a/b/c/g..", ""},
        {"..g", "http://a/b/c/..g", ""},
        {"./../g", "http://a/b/g", ""},
        {"./g/.", "http://a/b/c/g/", ""},
        {"g/./h", "http://a/b/c/g/h", ""},
        {"g/../h", "http://a/b/c/h", ""},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y", ""},
        {"g;x=1/../y", "http://a/b/c/y", ""},
        {"g?y/./x", "http://a/b/c/g?y/./x", ""},
        {"g?y/../x", "http://a/b/c/g?y/../x", ""},
        {"g#s/./x", "http://a/b/c/g#s/./x", ""},
        {"g#s/../x", "http://a/b/c/g#s/../x", ""},
        {"http:g", "http:g", ""},
    };
    for (const ResolveRow& row : rows) {
        SCOPED_TRACE(row.reference);
        const std::string expected = row.ours.empty() ? row.rfc3986 : row.ours;
        EXPECT_EQ(S(U(row.reference) + base), expected);
        URL url = U(row.reference);
        url += base;
        EXPECT_EQ(S(url), expected);
    }
}

TEST(URLResolutionTest, AgainstADirectoryBase) {
    const URL base(ConstData("s://h/a/b/c"));
    const std::pair<std::string, std::string> rows[] = {
        {"d", "s://h/a/b/d"},        {"../d", "s://h/a/d"},       {"..", "s://h/a/"},
        {"./", "s://h/a/b/"},        {"//g/x", "s://g/x"},        {"?y", "s://h/a/b/?y"},
        {"", "s://h/a/b/c"},         {"#s", "s://h/a/b/c#s"},     {"%2e%2E/d", "s://h/a/d"},
        {"d//e", "s://h/a/b/d//e"},  {"x:y", "x:y"},              {"./x:y", "s://h/a/b/x:y"},
        {"d%20e?f g", "s://h/a/b/d%20e?f g"},
    };
    for (const auto& [reference, expected] : rows) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(S(U(reference) + base), expected);
    }
    // The base's fragment stays only for an empty reference.
    const URL withFragment(ConstData("s://h/a?q#f"));
    EXPECT_EQ(S(URL() + withFragment), "s://h/a?q#f");
    EXPECT_EQ(S(U("#g") + withFragment), "s://h/a?q#g");
    EXPECT_EQ(S(U("b") + withFragment), "s://h/b");
    // A base without an authority.
    EXPECT_EQ(S(U("../x") + U("s:/a/b/c")), "s:/a/x");
    EXPECT_EQ(S(U("/x") + U("s:/a/b/c")), "s:/x");
}

TEST(URLResolutionTest, Failures) {
    EXPECT_THROW(U("x") + U("s://h"), NoPathError);
    EXPECT_THROW(U("?q") + U("s://h"), NoPathError);
    EXPECT_THROW(U("x") + U("h/x"), NeedAbsolute);
    EXPECT_THROW(U("x") + U("mailto:a?b"), OpaqueError);
    EXPECT_THROW(URLInfo(ConstData("x")) + URLInfo(ConstData("")), NeedAbsolute);
    // A reference with a scheme is never resolved, so no base is asked for anything.
    EXPECT_EQ(S(U("t:x") + U("h/x")), "t:x");
    URL url = U("t://g/");
    url += U("mailto:a");
    EXPECT_EQ(S(url), "t://g/");
    // Resolving against an authority-only base with a full path works.
    EXPECT_EQ(S(U("//g/x") + U("s://h")), "s://g/x");
    EXPECT_EQ(S(U("/x") + U("s://h")), "s://h/x");
}

// Relative references against Python's urljoin, for references whose rules
// agree: relative paths with at least one component and no empty inner one.
TEST(URLResolutionTest, JoinAgreesWithPython) {
    const std::vector<std::string> bases = {"http://a/b/c/d;p?q", "https://u@h:1/x/", "http://h/", "http://h/a#f"};
    const std::vector<std::string> segments = {"g", ".", "..", "g;x", "%41", "h.i", "~!$&'()*+,=@"};
    // urljoin drops an empty query or fragment with its delimiter, so none here.
    const std::vector<std::string> queries = {"", "?y", "?a/../b"};
    const std::vector<std::string> fragments = {"", "#s", "#a/./b"};
    std::mt19937 random(7);
    auto pick = [&](const std::vector<std::string>& pool) { return pool[random() % pool.size()]; };
    for (const std::string& base : bases) {
        std::vector<std::string> references;
        for (int i = 0; i < 150; ++i) {
            std::string reference = pick(segments);
            for (int n = random() % 4; n > 0; --n) reference += "/" + pick(segments);
            if (random() % 4 == 0) reference += "/";
            references.push_back(reference + pick(queries) + pick(fragments));
        }
        const std::vector<std::string> answers = Oracle({"join", Hex(base)}, references);
        for (size_t i = 0; i < references.size(); ++i) {
            SCOPED_TRACE(base + " + " + references[i]);
            EXPECT_EQ(S(U(references[i]) + U(base)), Unhex(answers[i]));
        }
    }
}

// ---- relative references ------------------------------------------------------

TEST(URLRelativeTest, Table) {
    struct Row {
        std::string target, base, expected;
    };
    const Row rows[] = {
        {"s://h/a/b/c", "s://h/a/x/y/z", "../../b/c"},
        {"s://h/a/b", "s://h/a/b", ""},
        {"s://h/x", "s://h/y", "/x"},
        {"t://h/a", "s://h/a", "t://h/a"},
        {"s://g/x", "s://h/y", "//g/x"},
        {"s://h/a/b/c?q", "s://h/a/b/d", "c?q"},
        {"s://h/a/b/c#f", "s://h/a/b/c", "#f"},
        {"s://h/a/b/c?q#f", "s://h/a/b/c?q", "#f"},
        {"s://h/a/b/c?q#f", "s://h/a/b/c?q#f", ""},
        {"s://h/a/x:y", "s://h/a/b", "x%3ay"},
        {"s://h/a/b/c/d", "s://h/a/b/x", "c/d"},
        {"s://h/%61/b", "s://h/a/c", "b"},
        {"S://h/a", "s://h/a", "S://h/a"},
        {"s://H/a", "s://h/a", "//H/a"},
        {"s:/a/b", "s:/a/c", "b"},
        {"s://g/a", "s:/a", "//g/a"},
        // Where no relative form resolves back to the target, the absolute path
        // or the whole text is used.
        {"s://h/a/b", "s://h/a/b/c", "/a/b"},
        {"s://h/a/b/", "s://h/a/b/c", "/a/b/"},
        {"s://h/a/b", "s://h/a/b/c/d", "/a/b"},
        {"s://h/a/b/c", "s://h/a/b/c?q", "/a/b/c"},
        {"s://h/a/b/c?r", "s://h/a/b/c?q", "/a/b/c?r"},
        {"s://h/a/b/c", "s://h/a/b/c#f", "/a/b/c"},
        {"s://h/a/b/c?q", "s://h/a/b/c?q#f", "/a/b/c?q"},
        {"s://h/a//b", "s://h/a/c", "/a//b"},
        {"s://h//x?q", "s://h//x", "//h//x?q"},
        {"s:/a/b", "s://h/a/b", "s:/a/b"},
        // A first segment is escaped so that no ':' reads as a scheme colon;
        // where that would change a parameter, or a "." or ".." segment would
        // be taken away by the resolution, the absolute path is used.
        {"s://h/x;a:b", "s://h/y", "/x;a:b"},
        {"s://h/x;a%20b c", "s://h/y", "/x;a%20b c"},
        {"s://h/a/x;p:q", "s://h/a/y", "/a/x;p:q"},
        {"s://h/a/b/x;p:q", "s://h/a/c/y", "../b/x;p:q"},
        {"s://h/a/../x", "s://h/a/y", "/a/../x"},
        {"s://h/a/./x", "s://h/a/y", "/a/./x"},
        {"s://h/a/b/..", "s://h/a/y", "/a/b/.."},
        {"s://h/a/%2e%2e/x", "s://h/a/y", "/a/%2e%2e/x"},
        {"s://h/a/b/../x", "s://h/a/b/y", "/a/b/../x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target + " - " + row.base);
        const URL result = U(row.target) - U(row.base);
        EXPECT_EQ(S(result), row.expected);
        EXPECT_TRUE(result + U(row.base) == U(row.target)) << S(result + U(row.base));
        URL url = U(row.target);
        url -= U(row.base);
        EXPECT_EQ(S(url), row.expected);
    }
}

TEST(URLRelativeTest, Failures) {
    EXPECT_THROW(U("s://h") - U("s://h/y"), NoPathError);
    EXPECT_THROW(U("s://h/y") - U("s://h"), NoPathError);
    EXPECT_EQ(S(U("t://h") - U("s://h/y")), "t://h");
    EXPECT_THROW(U("mailto:a?b") - U("s://h/"), OpaqueError);
    EXPECT_THROW(U("s://h/") - U("mailto:a"), OpaqueError);
    EXPECT_THROW(U("h/x") - U("s://h/"), NeedAbsolute);
    EXPECT_THROW(U("s://h/") - U("h/x"), NeedAbsolute);
}

// (target - base) + base is the target, and Python's urljoin agrees on clean paths.
TEST(URLRelativeTest, ResolvesBackToTheTarget) {
    const std::vector<std::string> authorities = {"//h", "//g", "//u@h:1", "//h"};
    const std::vector<std::string> segments = {"a", "b", "c", "%62", "d;p", ""};
    const std::vector<std::string> queries = {"", "", "?q", "?r"};
    const std::vector<std::string> fragments = {"", "", "#f", "#g"};
    std::mt19937 random(99);
    auto pick = [&](const std::vector<std::string>& pool) { return pool[random() % pool.size()]; };
    auto make = [&] {
        std::string path;
        for (int n = 1 + random() % 4; n > 0; --n) path += "/" + pick(segments);
        return "http:" + pick(authorities) + path + pick(queries) + pick(fragments);
    };
    std::vector<std::string> targets, pairs;
    for (int i = 0; i < 600; ++i) {
        const std::string target = make();
        // A quarter of the bases differ from the target only in query and fragment.
        std::string base = make();
        if (random() % 4 == 0) {
            const std::string path = target.substr(0, target.find_first_of("?#"));
            base = path + pick(queries) + pick(fragments);
        }
        SCOPED_TRACE(target + " - " + base);
        const URL relative = U(target) - U(base);
        EXPECT_TRUE(relative + U(base) == U(target)) << S(relative) << " gives " << S(relative + U(base));
        // Python drops empty inner components and reads "?q" against the
        // base's whole path; leave those out of its comparison.
        const std::string text = S(relative);
        if (target.find("//", 7) != std::string::npos || base.find("//", 7) != std::string::npos) continue;
        if (text.empty() || text[0] == '?') continue;
        targets.push_back(target);
        pairs.push_back(base + " " + text);
    }
    std::string stdinText;
    for (const std::string& pair : pairs) {
        const size_t space = pair.find(' ');
        stdinText += Hex(pair.substr(0, space)) + " " + Hex(pair.substr(space + 1)) + "\n";
    }
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/urls.py", {"joinpairs"}, stdinText);
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    size_t i = 0;
    for (std::string line; std::getline(lines, line) && i < targets.size(); ++i) {
        SCOPED_TRACE(pairs[i] + " should give " + targets[i]);
        EXPECT_TRUE(U(Unhex(line)) == U(targets[i])) << Unhex(line);
    }
    EXPECT_EQ(i, targets.size());
}

// ---- comparison ------------------------------------------------------------------

TEST(URLEqualityTest, Table) {
    struct Row {
        std::string a, b;
        bool equal;
    };
    const Row rows[] = {
        {"S://h/", "s://h/", false},
        {"s://h/%41", "s://h/A", true},
        {"s://h/%41", "s://h/a", false},
        {"s://H/", "s://h/", false},
        {"s://%68/", "s://h/", true},
        {"s://h/a;%41", "s://h/a;A", false},  // parameters compare byte for byte
        {"s://h/a?%41", "s://h/a?A", true},
        {"s://h/a#%41", "s://h/a#A", true},
        {"s://h/a", "s://h/a?", false},
        {"s://h/a", "s://h/a#", false},
        {"s://h", "s://h/", false},
        {"s://h/a/", "s://h/a", false},
        {"mailto:%61?b", "mailto:a?b", true},
        {"mailto:a", "mailto:b", false},
        {"mailto:a", "s:/a", false},
        {"a/b", "a/%62", true},
        {"/a", "a", false},
        {"", "", true},
        {"", "s://h/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a + " == " + row.b);
        EXPECT_EQ(U(row.a) == U(row.b), row.equal);
        EXPECT_EQ(U(row.b) == U(row.a), row.equal);
        EXPECT_EQ(URLInfo(ConstData(row.a)) == URLInfo(ConstData(row.b)), row.equal);
    }
}

// ---- URL values ------------------------------------------------------------------------

TEST(URLValueTest, CopiesAndAssignments) {
    URL url(ConstData("s://h/a/b"));
    const URL copy = url;
    EXPECT_NE(copy.TextWithFragment().Start(), url.TextWithFragment().Start());
    EXPECT_EQ(S(copy), "s://h/a/b");

    const byte* block = url.TextWithFragment().Start();
    url = ConstData("s://h/x");  // shorter: the block is reused
    EXPECT_EQ(url.TextWithFragment().Start(), block);
    EXPECT_EQ(S(url), "s://h/x");
    url = url.TextWithFragment().From(4);  // a text inside the block itself
    EXPECT_EQ(S(url), "h/x");
    url = ConstData("s://a/much/longer/text");
    EXPECT_EQ(S(url), "s://a/much/longer/text");
    url = ConstData();
    EXPECT_TRUE(url.IsEmpty());
    EXPECT_EQ(url.TextWithFragment().Start(), nullptr);

    URL moved = std::move(url);
    EXPECT_TRUE(moved.IsEmpty());
    url = copy;
    url = url;  // NOLINT: self-assignment keeps the text
    EXPECT_EQ(S(url), "s://h/a/b");
}

// ---- file URLs -------------------------------------------------------------------------

TEST(URLFileTest, MakeIsLocalAndResolve) {
    const URL url = MakeFileURL(FileLocation("/var/x"));
    EXPECT_EQ(S(url), "file:////var/x");
    EXPECT_TRUE(IsLocalFile(url));
    EXPECT_STREQ(ResolveFileURL(url).FullPathName(), "/var/x");

    EXPECT_EQ(S(MakeFileURL(FileLocation("var/x"))), "file:///var/x");
    EXPECT_STREQ(ResolveFileURL(U("file:///var/x")).FullPathName(), "var/x");

    const URL odd = MakeFileURL(FileLocation("/tmp/a b/c:d%e#f?g;h"));
    EXPECT_EQ(S(odd), "file:////tmp/a%20b/c:d%25e%23f%3fg%3bh");
    EXPECT_STREQ(ResolveFileURL(odd).FullPathName(), "/tmp/a b/c:d%e#f?g;h");

    const std::pair<std::string, bool> locals[] = {
        {"file:///x", true},  {"FILE:////x", true}, {"file://host/x", false}, {"file:/x", false},
        {"http:///x", false}, {"", false},          {"file://", true},
    };
    for (const auto& [text, local] : locals) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsLocalFile(U(text)), local);
    }
    EXPECT_THROW(ResolveFileURL(U("file://h")), NoPathError);
}

TEST(URLFileTest, FileAndDirectoryNames) {
    const URL base(ConstData("http://h/site/list.txt"));
    EXPECT_EQ(S(AddFileName(base, "a:b c")), "http://h/site/a%3ab%20c");
    EXPECT_EQ(S(AddDirectoryName(base, "dir")), "http://h/site/dir/");
    EXPECT_EQ(S(AddFileName(URLInfo(base), "x?y#z")), "http://h/site/x%3fy%23z");
    EXPECT_EQ(S(AddDirectoryName(URLInfo(base), "d/e")), "http://h/site/d%2fe/");
    EXPECT_THROW(AddFileName(U("http://h"), "x"), NoPathError);
    // A location of a file site resolves its gather URL against the folder's file URL.
    EXPECT_EQ(S(U("sub/f") + MakeFileURL(FileLocation("/var/site/"))), "file:////var/sub/f");
}

}  // namespace
