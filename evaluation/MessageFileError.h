// MessageFileError: a content file, or the notations kept for it, could not
// be read or written; it carries the content file concerned (null when the
// thrower does not know it), and the content index treats that file as
// problematic. Thrown on the main thread.
#pragma once

#include "foundation/errors/DebuggableException.h"

class MessageFile;

class MessageFileError : public DebuggableException {
public:
    explicit MessageFileError(MessageFile* file = nullptr) : m_file(file) {}
    ZIV_EXCEPTION_NAME(MessageFileError)

    MessageFile* File() const { return m_file; }

private:
    MessageFile* m_file;
};
