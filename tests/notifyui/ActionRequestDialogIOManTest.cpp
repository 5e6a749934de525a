// The agent's I/O manager and the real ZIVClientUI together: the manager runs
// in the test process with a console user named by a user-accounting file of
// the test's own, Xvfb serves display ":0" (in a mount and network namespace
// of the test's own, so no other server on ":0" is met), the manager starts
// the real program for that user, the test posts an action request, a user
// takes it in the request dialog (xdotool clicks) and the request comes back
// taken, answered by that user. It all runs in a child, whose namespaces end
// with it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "XvfbServer.h"
#include "support/TestSupport.h"
#include "uilink/ConsoleUserCache.h"
#include "uilink/IOMan.h"
#include "uilink/SessionInfo.h"
#include "uilink/UIActionData.h"
#include "uilink/UIDataQueue.h"

namespace {

constexpr const char* cUser = "nobody";

// The console as the user-accounting records say: cUser on ":0".
void WriteConsoleRecord(const std::string& records) {
    testsupport::WriteWholeFile(records, "");
    utmpname(records.c_str());
    setutent();
    struct utmp entry = {};
    entry.ut_type = USER_PROCESS;
    std::strncpy(entry.ut_line, UnixPlatform::cDefaultConsoleLine, sizeof entry.ut_line);
    std::strncpy(entry.ut_user, cUser, sizeof entry.ut_user);
    std::strncpy(entry.ut_id, "0", sizeof entry.ut_id);
    pututline(&entry);
    endutent();
    utmpname(_PATH_UTMP);
}

template <typename Condition>
bool Within(std::chrono::seconds patience, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The child's whole run; its status says where it stopped (0: taken).
int JoinTheRealPrograms(const std::string& folder) {
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return 10;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 11;
    ::mkdir("/tmp/.X11-unix", 01777);
    if (::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0) return 12;
    XvfbServer server(":0");
    if (server.Name() != ":0") return 13;

    const std::string records = folder + "/utmp";
    WriteConsoleRecord(records);
    UnixPlatform::SetUserAccountingFile(records.c_str());
    UpdateLocalUserOnConsoleFromMainThread();
    SessionInfo::RefreshList();

    const std::string data = folder + "/__ZIVData";
    const std::string cache = data + "/__UICache";
    const std::string sessions = data + "/__UISession";
    for (const std::string& path : {data, cache, sessions}) {
        ::mkdir(path.c_str(), 0755);
        ::chmod(path.c_str(), 0777);
    }
    ::chmod(folder.c_str(), 0755);
    IOManSettings settings;
    settings.program = FileLocation(ZIV_CLIENT_UI);
    settings.cacheDirectory = FileLocation(cache.c_str());
    settings.sessionDirectory = FileLocation(sessions.c_str());
    UIDataQueue fromMain;
    UIDataQueue toMain;
    UIDataQueue commands;
    auto manager = std::make_unique<IOMan>(fromMain, toMain, commands, settings);
    if (!manager->StartThread()) return 14;

    ActionRequestContent request;
    request.id = 31;
    request.title = "Install the patch";
    request.shortDescription = "Installs it";
    request.cancellable = true;
    fromMain.WriteMessage(std::make_unique<UIActionData>(request));

    const testsupport::ProcessResult clicked = testsupport::RunCommand(
        testsupport::ShellQuote(ZIV_NOTIFYUI_PYTHON) + " " +
        testsupport::ShellQuote(ZIV_TEST_SOURCE_DIR "/notifyui/take_first_request.py") + " :0 2>&1");
    if (clicked.exitCode != 0) {
        std::fprintf(stderr, "clicks: %s\n", clicked.output.c_str());
        manager->RequestStop();
        return 15;
    }
    std::unique_ptr<UIActionData> answer;
    const bool answered = Within(std::chrono::seconds(20), [&] {
        std::deque<std::unique_ptr<UIData>> posted;
        toMain.ReadMessages(posted);
        for (auto& record : posted) {
            if (record->Type() != UIDataType::Action) continue;
            answer.reset(static_cast<UIActionData*>(record.release()));
        }
        return answer != nullptr;
    });
    manager->RequestStop();
    if (!Within(std::chrono::seconds(20), [&] { return manager->Finished(); })) return 16;
    if (!answered) return 17;
    if (answer->request.id != 31) return 18;
    if (!answer->taken || answer->cancelled) return 19;
    if (answer->userName != cUser) return 20;
    return 0;
}

TEST(ActionRequestDialogWithIOMan, TheUsersTakeComesBackToTheManager) {
    if (::geteuid() != 0) GTEST_SKIP() << "the I/O manager starts the program as the console user: root only";
    testsupport::TempDir folder;
    const int status = testsupport::RunInChild([&] { return JoinTheRealPrograms(folder.Path()); });
    EXPECT_EQ(status, 0) << "10-13: namespaces and Xvfb; 14: the manager's thread; 15: the dialog never "
                            "showed; 16: the manager did not stop; 17: no answer; 18-20: the wrong answer";
}

}  // namespace
