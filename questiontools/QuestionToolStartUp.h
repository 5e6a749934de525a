// The start-up both question tools run before their own part: the
// file-creation mask 002, the storage and library folders from the tools'
// options, the action-site masthead (ZIVClientActionMastheadPath, or the
// default with a notice on standard error), the FIPS decision, the tool's
// own executable location, then the relevance engine and the compatible
// inspector libraries. Problems are written to standard error. The libraries
// stay loaded until the process ends. Main thread, once per process.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

// The tools' version, which the engine and every inspector must match.
inline constexpr char cQuestionToolVersion[] = "7.1.8.13";
inline constexpr char cDefaultActionMasthead[] = "/etc/opt/ZIVClient/actionsite.avtm";

// The message function the tools give the loader: a text and a line feed on
// standard error; null is ignored.
void MsgFunc(const char* text);

// Binds the engine of the library folder and loads every compatible ".so"
// of the inspector folder (RTLD_NOW | RTLD_GLOBAL), in directory order: an
// unreadable or incompatible one is reported, one whose module name is
// already listed skipped without a word, one the loader refuses reported
// with errno and the loader's text. Messages go to message when it is not
// null. True when the engine is bound (inspector failures do not count).
bool LoadEngineAndLibraries(void (*message)(const char*));

// The executable's location from argument zero and the current directory:
// an absolute argument zero as it is, otherwise joined to the current
// directory; resolved by realpath when that succeeds.
Stringy ExecutableLocationOf(const char* argumentZero);

// The whole start-up; false (the tool ends with -1) when it fails.
bool QuestionToolStartUp(int argc, char** argv);
