// The user name and password of a URL never reach a log line: they are
// replaced whatever else the URL holds, and a URL without them is kept.
#include "formats/url/HideURLCredentials.h"

#include <gtest/gtest.h>

namespace {

TEST(HideURLCredentials, ReplacesTheCredentialsOfTheAuthorityOnly) {
    struct Row {
        const char* url;
        const char* shown;
    };
    const Row rows[] = {
        {"http://user:secret@relay:52311/a/b", "http://***@relay:52311/a/b"},
        {"https://user@relay/a", "https://***@relay/a"},
        {"http://u:p@w@relay/x", "http://***@relay/x"},  // the last "@" ends them
        {"http://relay/path@with-at", "http://relay/path@with-at"},
        {"http://relay?q=a@b", "http://relay?q=a@b"},
        {"http://relay#a@b", "http://relay#a@b"},
        {"http://user:pass@relay", "http://***@relay"},
        {"http://relay:80/quellmirror/downloads/17/1", "http://relay:80/quellmirror/downloads/17/1"},
        {"ftp://x:y@host", "ftp://***@host"},
        {"not a url user:pass@host", "not a url user:pass@host"},
        {"", ""},
        {"http://", "http://"},
        {"http://@host/", "http://***@host/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(HideURLCredentials(ConstData(row.url)), row.shown);
    }
}

}  // namespace
