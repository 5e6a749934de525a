// The download pre-pass of an action about to be taken: the list is built
// from the script's download lines through the agent's own pre-pass, whose
// "parameter" lines reach the action's table; without a table nothing is
// done. The pre-pass itself is tested in ClientMirrorDownloadActionParserTest.
#include "actions/script/BuildActionMirrorDownloadList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/script/ActionSyntaxError.h"

namespace {

std::vector<std::string> Entries(const DownloadList& list) {
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& file = list.GetDownloadFileInfo(i);
        entries.push_back(std::string(file.m_url) + "|" + file.m_name.CString() + "|" + file.m_hash.CString() + "|" +
                          file.m_size.CString());
    }
    return entries;
}

const char* const cScript =
    "parameter \"mode\"=\"full\"\n"
    "download http://host/dir/a.bin\n"
    "continue if {size of file \"a.bin\" = 12}\n"
    "run \"{pathname of file \"a.bin\"}\"\n"
    "download as b.bin http://host/b?x=1\n"
    "prefetch c.bin sha1:cc33 size:77 http://host/c.bin\n";

TEST(BuildActionMirrorDownloadList, FillsTheListFromTheScriptsDownloadLines) {
    ActionParameterTable parameters;
    DownloadList list;
    list.Add(ConstData("1, sha1:x, http://old/stale"));
    BuildActionMirrorDownloadList(list, ConstData(cScript), &parameters);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"http://host/dir/a.bin|||12", "http://host/b?x=1|b.bin||",
                                                       "http://host/c.bin|c.bin|cc33|77"}));
    EXPECT_TRUE(list.GetScanFlag());
    ASSERT_EQ(parameters.GetCount(), 1u);
    EXPECT_EQ(MakeString(parameters.GetEntry(0).AsConstData()), "mode=full");
}

TEST(BuildActionMirrorDownloadList, WithoutAParameterTableNothingIsDone) {
    DownloadList list;
    list.Add(ConstData("1, sha1:x, http://old/kept"));
    BuildActionMirrorDownloadList(list, ConstData(cScript), nullptr);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"http://old/kept||x|1"}));
    EXPECT_FALSE(list.GetScanFlag());
    // Not even a script the pre-pass refuses is read.
    EXPECT_NO_THROW(BuildActionMirrorDownloadList(list, ConstData("bogus line"), nullptr));
}

TEST(BuildActionMirrorDownloadList, SyntaxErrorsReachTheCaller) {
    ActionParameterTable parameters;
    DownloadList list;
    // The entry of the last download line waits for a "continue if": only
    // the first is in the list when the error comes.
    const char* script = "download http://host/a\ndownload http://host/b\nbogus";
    EXPECT_THROW(BuildActionMirrorDownloadList(list, ConstData(script), &parameters), UnknownCommand);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"http://host/a|||"}));
}

}  // namespace
