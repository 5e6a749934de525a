// The syntax errors of the action-script language. Every one carries the
// number of the script line the parser had read when it was raised (blank
// lines are not counted, a createfile body's lines are); what() is the class
// name. Values: copy them freely, from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/errors/DebuggableException.h"

class ActionSyntaxError : public DebuggableException {
public:
    explicit ActionSyntaxError(uint32_t lineNumber) : m_lineNumber(lineNumber) {}
    // The parser's line count at the moment of the error.
    uint32_t LineNumber() const noexcept { return m_lineNumber; }
    ZIV_EXCEPTION_NAME(ActionSyntaxError)

private:
    uint32_t m_lineNumber;
};

ZIV_EXCEPTION_CLASS(ElseifWithoutIf, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(ElseWithoutIf, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(EndifWithoutIf, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(ElseifAfterElse, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(ElseAfterElse, ActionSyntaxError);
// Never raised by the parser (a script may end with blocks open); kept so
// that callers can name and describe it.
ZIV_EXCEPTION_CLASS(MissingEndif, ActionSyntaxError);
// A createfile line without a delimiter, or one that never occurs again.
ZIV_EXCEPTION_CLASS(MissingCreateFileDelimiter, ActionSyntaxError);
// The delimiter occurs only past the end of the script's text (after a NUL).
ZIV_EXCEPTION_CLASS(MissingCreateFileEndDelimiter, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(UnknownCommand, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(SubstitutionError, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(PrefetchCommandSyntaxError, ActionSyntaxError);
ZIV_EXCEPTION_CLASS(DownloadNameError, ActionSyntaxError);

// The sentence for the exception being handled; call it only inside a catch
// block (it rethrows the current exception and catches it again). A syntax
// error without a sentence of its own gives "Non-specific syntax error.",
// anything else (or no exception at all) "Unknown ActionSyntaxError.".
std::string GetActionSyntaxErrorString();
