// evaluateFile: answers the question document in one file into another
// (made new or truncated), with CR LF line ends, on an engine context of its
// own. True when the whole document was answered; false on any failure (the
// files are left as they are). Main thread.
#pragma once

bool evaluateFile(const char* questionsPath, const char* answersPath, bool showErrors, bool showTiming,
                  bool evaluate, bool showType);
