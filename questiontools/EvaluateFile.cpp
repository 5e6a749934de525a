#include "questiontools/EvaluateFile.h"

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/time/Instant.h"
#include "questiontools/EvalContext.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"

bool evaluateFile(const char* questionsPath, const char* answersPath, bool showErrors, bool showTiming,
                  bool evaluate, bool showType) {
    try {
        EvalContext context;
        ProcessTable& processes = ProcessTable::TheProcessTable();
        processes.RefreshConfigurationStatistics(FileLocation(StoragePath::GetGlobalLocation(), "UsageData"));
        processes.BeginLoop(Instant::Now());
        SetEvalContext(context);

        FileWritingPath answers(FileLocation(answersPath), FileWritingPath::OpenNewFileOrAsNewFile{}, AdviceFileTypes::Text());
        FileDataSink sink;
        DataReceiver& file = sink(answers, 0);
        LineFlattener flattener("\r\n", file);
        quzGuardReceiver guard(&context, true);
        byte area[ExpressionMessageMaker::cMessageCapacity];
        ExpressionMessageMaker messages{Data(area, sizeof area)};
        QuestionAsker asker;
        Questioner questioner;
        questioner(flattener, asker(flattener, guard, messages, showErrors, showTiming, evaluate, showType));
        LineMaker lines(questioner);

        file.Start();
        lines.Start();
        FileReadingPath questions{FileLocation(questionsPath)};
        byte buffer[1024];
        for (FileReadingLoop loop(Data(buffer, sizeof buffer), questions, 0); loop.Remaining() > 0; ++loop)
            lines.Receive(loop.Chunk());
        lines.ReceiveEnd();
        file.ReceiveEnd();
        answers.Close();
        return true;
    } catch (...) {
        // The caller tells the user the file failed (the header's contract).
        return false;
    }
}
