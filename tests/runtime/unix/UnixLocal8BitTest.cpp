#include "runtime/unix/UnixLocal8Bit.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

using Points = std::vector<uint32_t>;

// Switches the process's locale for one test and back afterwards. The
// ISO-8859-1 locale is generated once into a scratch directory that LOCPATH
// names, so the test needs no locale installed system-wide.
class LocalText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_locales = std::make_unique<testsupport::TempDir>();
        const std::string command = "localedef -i en_US -f ISO-8859-1 " + testsupport::ShellQuote(*s_locales / "en_US.ISO-8859-1") + " 2>&1";
        const testsupport::ProcessResult result = testsupport::RunCommand(command);
        s_latin1Ready = testsupport::PathExists(*s_locales / "en_US.ISO-8859-1/LC_CTYPE");
        if (!s_latin1Ready) std::fprintf(stderr, "localedef: %s\n", result.output.c_str());
    }
    static void TearDownTestSuite() { s_locales.reset(); }


    static bool UseLocale(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }
    static bool UseLatin1() {
        if (!s_latin1Ready) return false;
        setenv("LOCPATH", s_locales->Path().c_str(), 1);
        return UseLocale("en_US.ISO-8859-1");
    }

    static std::unique_ptr<testsupport::TempDir> s_locales;
    static bool s_latin1Ready;
    testsupport::LocaleOverride m_locale;
};

std::unique_ptr<testsupport::TempDir> LocalText::s_locales;
bool LocalText::s_latin1Ready = false;

UStringRef<Local8Bit> View(const std::string& text) { return EncodingCast<UStringRef<Local8Bit>>(text); }
UStringRef<UTF32> View(const Points& units) { return UStringRef<UTF32>{units.data(), units.data() + units.size(), false}; }

TEST_F(LocalText, Utf8LocaleRoundTripsCafe) {
    ASSERT_TRUE(UseLocale("C.UTF-8"));
    const std::string cafe = "caf\xC3\xA9";
    const AutoUString<UTF32> wide = UnixPlatform::ToNativeUnicode(View(cafe));
    EXPECT_EQ(Points(wide.Begin(), wide.End()), (Points{'c', 'a', 'f', 0xE9}));
    EXPECT_EQ(wide.End()[0], 0u);
    const AutoUString<Local8Bit> back = UnixPlatform::FromNativeUnicode(wide.Ref());
    EXPECT_EQ(EncodingCast<std::string>(back), cafe);
    EXPECT_EQ(back.End()[0], '\0');

    const AutoUString<UTF8> utf8 = Transcode<UTF8, Local8Bit>(View(cafe));
    EXPECT_EQ(EncodingCast<std::string>(utf8.Ref()), cafe);
    const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(utf8.Ref());
    EXPECT_EQ(EncodingCast<std::string>(local), cafe);
}

TEST_F(LocalText, TheCharsetIsTheLocalesCodeSet) {
    ASSERT_TRUE(UseLocale("C.UTF-8"));
    EXPECT_EQ(UnixPlatform::IANAEncodingName(Local8Bit{}).String(), nl_langinfo(CODESET));
    EXPECT_EQ(UnixPlatform::IANAEncodingName(Local8Bit{}).String(), "UTF-8");
    ASSERT_TRUE(UseLatin1());
    EXPECT_EQ(UnixPlatform::IANAEncodingName(Local8Bit{}).String(), nl_langinfo(CODESET));
    EXPECT_EQ(UnixPlatform::IANAEncodingName(Local8Bit{}).String(), "ISO-8859-1");
}

TEST_F(LocalText, InvalidInputThrowsTheConversionErrors) {
    ASSERT_TRUE(UseLocale("C.UTF-8"));
    EXPECT_THROW(UnixPlatform::ToNativeUnicode(View(std::string("ab\xFF"))), UnixPlatform::MultiByteToWideConvertError);
    EXPECT_THROW(UnixPlatform::ToNativeUnicode(View(std::string("\xC3"))), UnixPlatform::MultiByteToWideConvertError);
    EXPECT_THROW((Transcode<UTF8, Local8Bit>(View(std::string("\xE2\x82")))), UnixPlatform::MultiByteToWideConvertError);
    // Not UTF-8: refused before the locale is asked.
    EXPECT_THROW((Transcode<Local8Bit, UTF8>(EncodingCast<UStringRef<UTF8>>("\xC0\x80"))), InvalidTextEncoding);

    ASSERT_TRUE(UseLatin1());
    EXPECT_THROW(UnixPlatform::FromNativeUnicode(View(Points{'a', 0x20AC})), UnixPlatform::WideToMultiByteConvertError);
    EXPECT_THROW((Transcode<Local8Bit, UTF8>(EncodingCast<UStringRef<UTF8>>("\xE2\x82\xAC"))),
                 UnixPlatform::WideToMultiByteConvertError);
}

TEST_F(LocalText, Latin1LocaleConvertsItsBytes) {
    ASSERT_TRUE(UseLatin1());
    const std::string cafe = "caf\xE9";
    const AutoUString<UTF32> wide = UnixPlatform::ToNativeUnicode(View(cafe));
    EXPECT_EQ(Points(wide.Begin(), wide.End()), (Points{'c', 'a', 'f', 0xE9}));
    const AutoUString<UTF8> utf8 = Transcode<UTF8, Local8Bit>(View(cafe));
    EXPECT_EQ(EncodingCast<std::string>(utf8.Ref()), "caf\xC3\xA9");
    const AutoUString<Local8Bit> back = Transcode<Local8Bit, UTF8>(utf8.Ref());
    EXPECT_EQ(EncodingCast<std::string>(back), cafe);
}

TEST_F(LocalText, EmptyTextsAndTextsWithANul) {
    ASSERT_TRUE(UseLocale("C.UTF-8"));
    const AutoUString<UTF32> empty = UnixPlatform::ToNativeUnicode(UStringRef<Local8Bit>{});
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Begin()[0], 0u);
    const AutoUString<Local8Bit> emptyLocal = UnixPlatform::FromNativeUnicode(UStringRef<UTF32>{});
    ASSERT_FALSE(emptyLocal.IsNull());
    EXPECT_EQ(emptyLocal.Length(), 0u);

    // The platform conversions stop at the first NUL.
    const AutoUString<UTF32> cut = UnixPlatform::ToNativeUnicode(View(std::string("ab\0cd", 5)));
    EXPECT_EQ(Points(cut.Begin(), cut.End()), (Points{'a', 'b'}));
    const AutoUString<Local8Bit> cutBack = UnixPlatform::FromNativeUnicode(View(Points{'x', 0, 'y'}));
    EXPECT_EQ(EncodingCast<std::string>(cutBack), "x");

    // A view inside a longer text (not NUL-terminated) is copied first.
    const std::string longer = "abcdef";
    const AutoUString<UTF32> middle = UnixPlatform::ToNativeUnicode(Middle(View(longer), 1, 3));
    EXPECT_EQ(Points(middle.Begin(), middle.End()), (Points{'b', 'c'}));
}

// What the transcoders give by way of UTF-32 alone, the reference for the
// short cut they take for ASCII text.
std::string ThroughUTF32ToUTF8(const std::string& local) {
    const AutoUString<UTF32> wide = UnixPlatform::ToNativeUnicode(View(local));
    return EncodingCast<std::string>(Transcode<UTF8, UTF32>(wide.Ref()).Ref());
}
std::string ThroughUTF32ToLocal(const std::string& utf8) {
    const AutoUString<UTF32> wide = Transcode<UTF32, UTF8>(EncodingCast<UStringRef<UTF8>>(utf8));
    return EncodingCast<std::string>(UnixPlatform::FromNativeUnicode(wide.Ref()));
}

TEST_F(LocalText, AsciiTextGivesWhatTheConversionsGiveInEveryLocale) {
    std::string ascii;
    for (int byte = 1; byte < 128; ++byte) ascii += static_cast<char>(byte);
    const std::string texts[] = {"", "plain", ascii, std::string("ab\0cd", 5), "caf\xC3\xA9", "caf\xE9"};
    // Back and forth, so that a locale change is seen between calls.
    const char* locales[] = {"C.UTF-8", "C", "latin1", "C.UTF-8", "POSIX", "latin1", "C.UTF-8"};
    for (const char* name : locales) {
        SCOPED_TRACE(name);
        if (std::string(name) == "latin1") {
            if (!UseLatin1()) continue;
        } else {
            ASSERT_TRUE(UseLocale(name));
        }
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            std::string expected;
            bool refused = false;
            try {
                expected = ThroughUTF32ToUTF8(text);
            } catch (const DebuggableException&) {
                refused = true;
            }
            if (refused) {
                EXPECT_ANY_THROW((Transcode<UTF8, Local8Bit>(View(text))));
            } else {
                const AutoUString<UTF8> utf8 = Transcode<UTF8, Local8Bit>(View(text));
                ASSERT_FALSE(utf8.IsNull());
                EXPECT_EQ(utf8.End()[0], 0u);
                EXPECT_EQ(EncodingCast<std::string>(utf8.Ref()), expected);
            }
            refused = false;
            try {
                expected = ThroughUTF32ToLocal(text);
            } catch (const DebuggableException&) {
                refused = true;
            }
            if (refused) {
                EXPECT_ANY_THROW((Transcode<Local8Bit, UTF8>(EncodingCast<UStringRef<UTF8>>(text))));
            } else {
                const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(EncodingCast<UStringRef<UTF8>>(text));
                ASSERT_FALSE(local.IsNull());
                EXPECT_EQ(local.End()[0], '\0');
                EXPECT_EQ(EncodingCast<std::string>(local), expected);
            }
        }
    }
}

}  // namespace
