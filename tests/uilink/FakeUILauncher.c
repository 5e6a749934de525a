/* The tests' XZIVClientUI: runs the Python fake UI with its own argument
 * zero and arguments in front ("python fake_ui.py argv0 args..."), the
 * environment, descriptors and ids unchanged. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    char** arguments = calloc((size_t)argc + 3, sizeof *arguments);
    if (!arguments) return 120;
    arguments[0] = (char*)ZIV_PYTHON;
    arguments[1] = (char*)ZIV_FAKE_UI_SCRIPT;
    for (int i = 0; i < argc; ++i) arguments[i + 2] = argv[i];
    execve(ZIV_PYTHON, arguments, environ);
    perror("XZIVClientUI: python");
    return 121;
}
