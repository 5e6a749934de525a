// RelevanceSubstitution: relevance expressions inside texts. Substitution
// replaces each expression written between braces by its string values
// (the action script's lines, single expressions of agent control and
// reporting); ConvertToArgv splits a command line into an argument vector
// for exec, never through a shell, so blanks and quotes inside a value stay
// inside one argument. Static functions; main thread only (they use the
// engine and the content receivers' evaluation context).
#pragma once

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/StringGuardReceiver.h"
#include "foundation/strings/Stringy.h"

class RelevanceSubstitution {
public:
    // Appends text to out with every "{expression}" replaced by the
    // expression's values back to back; "{{" outside an expression stands
    // for "{", "}}" inside one for "}". False (out holding what was made so
    // far) on the first expression that is unterminated or fails. A "}"
    // outside an expression, and a "{" as the last character, are copied.
    static bool SubstituteStrings(const char* text, unsigned long length, Stringy& out);

    // Appends the expression's string values to out, with no separator.
    // The process table is sampled first (EvaluationHooks::SampleProcessTable).
    // False on any failure of the evaluation (a DebuggableException, the
    // engine's or ours, or running out of memory), which does not propagate.
    static bool EvaluateRelevanceAsString(const char* expression, unsigned long length, Stringy& out);

    // Prepares the expression in the caller's receiver, coerced to
    // "string", for the caller to read its values. False on failure, with
    // messages describing it.
    static bool EvaluateRelevanceAsString(const char* expression, unsigned long length, StringGuardReceiver& receiver,
                                          ExpressionMessageMaker& messages);

    // A null-terminated, malloc'ed array of malloc'ed arguments (the caller
    // frees each and then the array), or null for a null, blank or invalid
    // command line (a quoted section left open). Blanks (space, tab)
    // separate arguments; a double quote opens a quoted section, in which
    // backslash-quote is a literal quote and a quote closes the section.
    // A backslash outside quotes is an ordinary character. Null also when
    // memory runs out.
    static char** ConvertToArgv(const char* commandLine);
};

// Copies the argument at the start of source (leading blanks already
// skipped) into destination, which has room for it and a NUL; returns the
// position in source behind the argument. Quotes are handled as
// ConvertToArgv describes; the text's validity is not tested.
const char* CopyArg(char* destination, const char* source);
