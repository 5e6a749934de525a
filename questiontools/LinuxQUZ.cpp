#include "questiontools/LinuxQUZ.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/time/Instant.h"
#include "questiontools/CoutLineReceiver.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/ReadFile.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"

namespace {

void RefreshStatistics() {
    ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
        FileLocation(StoragePath::GetGlobalLocation(), "UsageData"));
}

// The system error number behind a file that could not be read. errno
// itself may have been changed since by the calls that closed the file while
// the failure unwound, so the number the exception carries counts. A
// directory is refused by the reading path before any call fails (only
// regular files are read): it is told as a read of it would fail. 0 when
// there is no number.
int ErrorNumberOf(const char* name, const FileIOError& error) {
    if (error.ErrorNumber() > 0) return error.ErrorNumber();
    struct stat status;
    if (FileSystemCalls::The().Stat(name, &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
    return 0;
}

// The name, a colon, a blank and the error's text on standard error, as
// perror writes it; a failure without a system error number (a file that
// shrank while it was read) is named by its class.
void ReportUnreadFile(const char* name, const FileIOError& error) {
    const int number = ErrorNumberOf(name, error);
    if (number == 0) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return;
    }
    errno = number;
    std::perror(name);
}

}  // namespace

void LinuxQUZ::Evaluate(EvalContext& context, std::FILE* input) {
    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    CoutLineReceiver out;
    quzGuardReceiver guard(&context, true);
    QuestionAsker asker;
    asker.SetEcho(false);
    Questioner questioner;
    questioner(out, asker(out, guard, messages, true, true, true, false));
    RefreshStatistics();
    questioner.Start(0);
    char buffer[1024];
    for (;;) {
        questioner.Receive("Q: ");
        std::fflush(stdout);
        std::string line;
        for (;;) {
            if (!std::fgets(buffer, sizeof buffer, input) || buffer[0] == '\0') {
                std::fputs("\n", stdout);
                std::fflush(stdout);
                return;
            }
            line += buffer;
            const char last = line.back();
            if (last == '\n' || last == '\r') break;
        }
        ProcessTable::TheProcessTable().BeginLoop(Instant::Now());
        questioner.Receive(ConstData(line.data(), static_cast<uint32_t>(line.size())));
        questioner.ReceiveLineBreak(Range<uint32_t>{});
    }
}

void LinuxQUZ::Evaluate(int argc, char** argv, EvalContext& context) {
    RefreshStatistics();
    ProcessTable::TheProcessTable().BeginLoop(Instant::Now());
    bool timing = false;
    int first = 1;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] == 't') {
        timing = true;
        first = 2;
        if (argc < 3) return;
    }
    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    CoutLineReceiver out;
    quzGuardReceiver guard(&context, true);
    QuestionAsker asker;
    Questioner questioner;
    questioner(out, asker(out, guard, messages, true, timing, true, false));
    for (int i = first; i < argc; ++i) {
        try {
            ReadFile(FileLocation(argv[i]), questioner, 0);
        } catch (const FileIOError& e) {
            ReportUnreadFile(argv[i], e);
        }
    }
}
