/*
 * Runs tables of setting names, URLs, relay addresses and setting values through the masking
 * functions and compares the results exactly. The name check decides whether a value is hidden
 * whole, while the two redaction functions cut out just the user information, and the last test
 * shows both at work in the function for loggable values.
 */
#include "runtime/logs/SecretText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by pointer and length, so a zero byte inside the result would show up in the comparison
// instead of ending it early.
std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

TEST(SecretText, CredentialSettingsAreSecret) {
    struct Row {
        const char* key;
        bool secret;
    };
    const Row rows[] = {
        {"_ZIVClient_Comm_ProxyPass", true},
        {"_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword", true},
        {"_ZIVClient_Comm_ProxyUser", false},
        {"_ZIVClient_Comm_ProxyServer", false},
        {"_ZIVClient_Download_RetryLimit", false},
        // Settings an action creates are judged by their name.
        {"_Custom_Database_PASSWORD", true},
        {"_Custom_Api_Token", true},
        {"_Custom_ClientSecret", true},
        {"_Custom_Credentials", true},
        {"", false},
        {nullptr, false},
    };
    for (const Row& row : rows) {
        // One row has a null key, so the trace message needs a printable text in its place.
        SCOPED_TRACE(row.key ? row.key : "(null)");
        EXPECT_EQ(IsSecretSettingName(row.key), row.secret);
    }
}

TEST(SecretText, UrlUserInformationIsWithheld) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"http://relay:52311/", "http://relay:52311/"},
        {"http://user:pw@relay:52311/cgi-bin/x?y=z", "http://***@relay:52311/cgi-bin/x?y=z"},
        {"https://token@relay", "https://***@relay"},
        // The last "@" of the authority ends the user information.
        {"http://a@b:c@relay/p@q", "http://***@relay/p@q"},
        // An "@" after the authority is not user information.
        {"http://relay/path@x", "http://relay/path@x"},
        {"http://relay?q=a@b", "http://relay?q=a@b"},
        // Every URL of a text, the words around them unchanged.
        {"from http://u:p@one/ to https://two/ and ftp://x:y@three",
         "from http://***@one/ to https://two/ and ftp://***@three"},
        {"relay.example:52311", "relay.example:52311"},
        {"", ""},
        {"://@", "://***@"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(S(RedactUrlCredentials(ConstData(row.in))), row.out);
    }
}

// The scheme may be missing here, so user information is looked for from the start of the text. In
// "relay/path@x" the slash ends the authority before the "@", and nothing is masked.
TEST(SecretText, RelayAddressesLoseTheirUserInformation) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"relay.example:52311", "relay.example:52311"},
        {"relay.example:52311/", "relay.example:52311/"},
        {"agent:pw@relay.example:52311/", "***@relay.example:52311/"},
        {"a@b@relay", "***@relay"},
        {"relay/path@x", "relay/path@x"},
        {"http://agent:pw@relay/", "http://***@relay/"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(S(RedactAddressCredentials(ConstData(row.in))), row.out);
    }
}

// A secret name hides the whole value, but an empty one stays empty, so a log still tells unset
// from set. Under other names just URL user information is masked.
TEST(SecretText, LoggableValues) {
    EXPECT_EQ(S(LoggableSettingValue("_ZIVClient_Comm_ProxyPass", ConstData("hunter2"))), "***");
    EXPECT_EQ(S(LoggableSettingValue("_ZIVClient_Comm_ProxyPass", ConstData(""))), "");
    EXPECT_EQ(S(LoggableSettingValue("__RelayServer1", ConstData("http://me:pw@relay/"))), "http://***@relay/");
    EXPECT_EQ(S(LoggableSettingValue("_ZIVClient_Log_Days", ConstData("10"))), "10");
}

}  // namespace
