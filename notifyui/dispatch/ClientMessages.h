// The pass over the agent's messages and the taking of InitializationInfo.
// Before InitializationInfo every document is held back (nothing may show a
// widget before the display is open); once it is taken, the held documents
// and those behind it in its batch are handled, in arrival order, in the
// next pass. Each message element is handled on its own: one that fails is
// dropped and the rest go on. Main thread.
#pragma once

#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/errors/DebuggableException.h"

class InitializationInfo;

// A document without a root element.
ZIV_EXCEPTION_CLASS(UnexpectedInput, DebuggableException);
// The UI base directory is not there and cannot be made.
ZIV_EXCEPTION_CLASS(CreateDirectoryError, DebuggableException);

// One pass; catches every exception.
void ProcessMessagesFromClient();

// Takes the agent's settings: the base directory (made when missing), the
// support files written into it, the translation files, the reminder
// settings; then initialized is set. Throws CreateDirectoryError, the file
// layer's errors for a support or translation file, and the translation
// files' errors; initialized then stays false.
void ProcessInitializationInfo(const InitializationInfo& info);
// Nothing when the directory exists; otherwise makes it with mode 0700 (the
// parent must exist). An empty path, or one that cannot be made:
// CreateDirectoryError.
void EnsureBaseDirectory(const FileLocation& directory);
// Whether a support file's name may become a file in the base directory: not
// empty, ".", ".." and without "/" or NUL.
bool IsPlainFileName(const std::string& name);
// The locale of character types from the environment, cut at its code set,
// and its language (before the first "_"); a locale that is empty, "C",
// "POSIX" or cannot be set (never generated) leaves both unchanged and
// international false. Otherwise sets international.
void GetLocaleAndLanguage(std::string& locale, std::string& language);
// Loads the translation file and puts its set in force in front of the
// others. Throws the file layer's errors.
void AddTranslationFile(const FileLocation& location);
// Removes the first pending action with the ID; nothing when there is none.
void RemoveAction(uint64_t id);
