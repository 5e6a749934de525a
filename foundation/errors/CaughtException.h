// Copies of caught exceptions that outlive their handler and can be thrown
// again, for instance on another thread. A handler calls
// CopyCurrentException() to get an AutoPtr<CaughtException>; later
// ConsumeAndThrowACopy(std::move(holder)) throws a fresh copy that handlers
// for the exception's class and its bases catch. Classes become copyable by
// registering a copier once: RegisterExceptionCopier<FileNotFoundError>().
// The registry tries the newest copier first, so register a class after its
// bases. The registry is process-wide and guarded by its own lock; a holder
// belongs to one thread at a time.
//
// A copy always keeps the name of the exception's class, which is what the
// logs show: an exception whose own class has no copier is copied as its
// nearest registered base (or as DebuggableException) and still reports the
// original ClassName() and what(). Only exceptions outside the
// DebuggableException family that no copier knows become
// ExceptionCannotBeCopied.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "foundation/containers/AutoPtr.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/errors/ExceptionPL.h"

// An exception that no registered copier recognised.
ZIV_EXCEPTION_CLASS(ExceptionCannotBeCopied, DebuggableException);
// The copy of a standard exception of no registered class: its message is
// the original's what().
ZIV_MESSAGE_EXCEPTION_CLASS(CopiedStdException, ExceptionPL);

class CaughtException {
public:
    virtual ~CaughtException() = default;
    // Throws a fresh copy of the held exception.
    [[noreturn]] virtual void Throw() const = 0;
    // The held exception's text.
    virtual const char* what() const noexcept = 0;
    const char* What() const noexcept { return what(); }
};

// The holder of one exception of type T, kept by value.
template <typename T>
class CaughtExceptionOfType : public CaughtException {
    static_assert(std::is_base_of_v<std::exception, T>, "copied exceptions have a what()");

public:
    explicit CaughtExceptionOfType(const T& exception) : m_exception(exception) {}
    // Throws a new T made from the held one, caught by handlers for T and
    // for its bases.
    [[noreturn]] void Throw() const override { throw T(m_exception); }
    const char* what() const noexcept override { return m_exception.what(); }
    const T& Exception() const { return m_exception; }

private:
    T m_exception;
};

// A copy, as T, of an exception whose class derives from T but has no copier
// of its own: it is caught by handlers for T and its bases, and its
// ClassName() and what() are those of the original object.
template <typename T>
class SubclassCopy : public T {
public:
    explicit SubclassCopy(const T& original)
        : T(original), m_names(std::make_shared<const Names>(Names{original.ClassName(), original.what()})) {}
    const char* ClassName() const noexcept override { return m_names->className.c_str(); }
    const char* what() const noexcept override { return m_names->text.c_str(); }

private:
    struct Names {
        std::string className;
        std::string text;
    };
    // Shared, so that copying the exception while it is thrown cannot fail.
    std::shared_ptr<const Names> m_names;
};

// The holder for a caught object known as a T: a plain copy when the object
// is exactly a T, else (for the DebuggableException family) a SubclassCopy
// that keeps the object's class name.
template <typename T>
AutoPtr<CaughtException> MakeCaughtException(const T& exception) {
    if constexpr (std::is_base_of_v<DebuggableException, T> && !std::is_final_v<T>) {
        if (typeid(exception) != typeid(T)) {
            return AutoPtr<CaughtException>(new CaughtExceptionOfType<SubclassCopy<T>>(SubclassCopy<T>(exception)));
        }
    }
    return AutoPtr<CaughtException>(new CaughtExceptionOfType<T>(exception));
}

// The copier of T: called while an exception is being handled, it returns a
// holder when the exception is a T (or derives from T); any other exception
// passes out unchanged.
template <typename T>
AutoPtr<CaughtException> CopyCurrentException() {
    try {
        throw;
    } catch (const T& exception) {
        return MakeCaughtException<T>(exception);
    }
}

// The standard exception class's copier keeps the text: a DebuggableException
// is copied as one with its class name, any other standard exception as a
// CopiedStdException with the original what().
template <>
AutoPtr<CaughtException> CopyCurrentException<std::exception>();

using ExceptionCopierFunction = AutoPtr<CaughtException> (*)();

// Appends the copier under the registry's lock unless it is already there.
void RegisterExceptionCopierFunction(ExceptionCopierFunction copier);
// Registers the copier of T once per process; later calls do nothing.
template <typename T>
void RegisterExceptionCopier() {
    [[maybe_unused]] static const bool registered =
        (RegisterExceptionCopierFunction(&CopyCurrentException<T>), true);
}
// How many copiers are registered (for diagnostics and tests).
uint32_t RegisteredExceptionCopierCount();

// Called while an exception is being handled: a holder of a copy of it, made
// by the newest registered copier that recognises it. Never throws for an
// exception no copier knows (see the top of this file); outside a handler it
// gives a holder of ExceptionCannotBeCopied.
AutoPtr<CaughtException> CopyCurrentException();

// Throws a copy of the held exception; the holder is freed as the throw
// leaves. An empty holder does nothing.
void ConsumeAndThrowACopy(AutoPtr<CaughtException> holder);

// The name of the exception being handled, for a log line: a
// DebuggableException's ClassName() (then ": " and its what() when that
// differs), a standard exception's what() (std::bad_alloc reads
// "std::bad_alloc"), anything else "unknown exception"; outside a handler
// "no exception". Kept in a fixed buffer, cut at cTextSize - 1 bytes, so
// naming never throws, not even short of memory. The text may carry outside
// bytes: the logs neutralise line ends as for every other text.
class CurrentExceptionName {
public:
    static constexpr size_t cTextSize = 256;
    CurrentExceptionName() noexcept;
    const char* Text() const noexcept { return m_text; }

private:
    char m_text[cTextSize];
};
