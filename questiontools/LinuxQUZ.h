// LinuxQUZ: Quz's two console modes over one engine context. The
// interactive mode prompts "Q: ", answers each typed line (A, E and T lines
// and an empty line, without repeating the question) and ends at end of
// input with a line feed. The file mode answers question files in order
// onto standard output as one answer document ("-t" first: with timing);
// a file that cannot be read gets a perror line and the next one follows.
// Main thread.
#pragma once

#include <cstdio>

#include "questiontools/EvalContext.h"

class LinuxQUZ {
public:
    // Reads lines from input (standard input in the tool).
    static void Evaluate(EvalContext& context, std::FILE* input = stdin);
    static void Evaluate(int argc, char** argv, EvalContext& context);
};
