// Quz: answers relevance questions typed on the terminal, or read from the
// question files named on its command line, with the agent's engine set-up.
#include "questiontools/EvalContext.h"
#include "questiontools/LinuxQUZ.h"
#include "questiontools/QuestionToolStartUp.h"

int main(int argc, char** argv) {
    if (!QuestionToolStartUp(argc, argv)) return -1;
    EvalContext context;
    SetEvalContext(context);
    if (argc > 1) {
        LinuxQUZ::Evaluate(argc, argv, context);
    } else {
        LinuxQUZ::Evaluate(context);
    }
    return 0;
}
