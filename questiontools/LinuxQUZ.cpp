#include "questiontools/LinuxQUZ.h"

#include <cstring>

#include "evaluation/ExpressionMessageMaker.h"
#include "evaluation/quzGuardReceiver.h"
#include "foundation/time/Instant.h"
#include "questiontools/CoutLineReceiver.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/ReadFile.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"

namespace {

void RefreshStatistics() {
    ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
        FileLocation(StoragePath::GetGlobalLocation(), "UsageData"));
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
        } catch (const FileIOError&) {
            std::perror(argv[i]);
        }
    }
}
