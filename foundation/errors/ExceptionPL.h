// The portable layer's message-bearing exception: what() is the message,
// obtained through the virtual GetErrorMessage so that subclasses may compute
// it. The message is a private heap copy owned by the exception.
#pragma once

#include "foundation/errors/DebuggableException.h"

class ExceptionPL : public DebuggableException {
public:
    ExceptionPL();
    explicit ExceptionPL(const char* text);
    ExceptionPL(const ExceptionPL& other);
    ExceptionPL& operator=(const ExceptionPL& other);
    ~ExceptionPL() override;

    const char* what() const noexcept override { return GetErrorMessage(); }
    virtual const char* GetErrorMessage() const noexcept { return m_message; }
    ZIV_EXCEPTION_NAME(ExceptionPL)

private:
    char* m_message;
};

// Declares a message-bearing exception class of the ExceptionPL family.
#define ZIV_MESSAGE_EXCEPTION_CLASS(Name, Base) ZIV_EXCEPTION_CLASS(Name, Base)
