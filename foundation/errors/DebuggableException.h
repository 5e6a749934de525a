// The root of the system's exceptions. The text of an exception that reaches
// the logs is its class name, so every class spells its own name once through
// ZIV_EXCEPTION_CLASS; no demangling of run-time type names is involved.
// Exceptions are values: copy them freely, from any thread.
#pragma once

#include <exception>

class DebuggableException : public std::exception {
public:
    ~DebuggableException() override = default;
    // The class name of the most derived class, e.g. "StackFull".
    const char* what() const noexcept override { return ClassName(); }
    // The most derived class's name, also for classes whose what() carries a
    // message instead (ExceptionPL and its family).
    virtual const char* ClassName() const noexcept { return "DebuggableException"; }
};

// Declares an exception class without data of its own whose name is its
// text: ZIV_EXCEPTION_CLASS(StackFull, DebuggableException);
#define ZIV_EXCEPTION_CLASS(Name, Base)                                           \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        const char* ClassName() const noexcept override { return #Name; }         \
    }

// Inside a class body: makes the class report its own name.
#define ZIV_EXCEPTION_NAME(Name) \
    const char* ClassName() const noexcept override { return #Name; }

// The exception of a stored record or file that does not have the expected form.
ZIV_EXCEPTION_CLASS(FormatError, DebuggableException);
