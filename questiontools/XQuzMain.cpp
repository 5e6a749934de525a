// xQuz: answers the question document in its window with the agent's
// engine set-up: the tools' start-up, then the window and its event loop.
// The toolkit's standard options are its only command-line arguments.
#include "questiontools/QuestionToolStartUp.h"
#include "questiontools/XQuzWindow.h"

int main(int argc, char** argv) {
    if (!QuestionToolStartUp(argc, argv)) return -1;
    XQuzWindow window(argc, argv);
    window.Run();
}
