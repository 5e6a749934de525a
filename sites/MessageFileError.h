// MessageFileError: a content file, or the notations kept for it, could not
// be read or written; it carries the content file concerned (null when the
// thrower does not know it), and the content index treats that file as
// problematic. Thrown on the main thread.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"

class MessageFile;

class MessageFileError : public DebuggableException {
public:
    explicit MessageFileError(MessageFile* file = nullptr, int32_t errorNumber = 0)
        : m_file(file), m_errorNumber(errorNumber) {}
    ZIV_EXCEPTION_NAME(MessageFileError)

    MessageFile* File() const { return m_file; }
    // The system error number of the file failure behind it (a full or
    // failing disk is told apart from a bad file); 0 when none.
    int32_t ErrorNumber() const { return m_errorNumber; }

private:
    MessageFile* m_file;
    int32_t m_errorNumber;
};
