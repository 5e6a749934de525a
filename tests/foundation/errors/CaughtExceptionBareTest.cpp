// Exception copying in a program that registers no copier at all.
#include "foundation/errors/CaughtException.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

ZIV_EXCEPTION_CLASS(TestStackFull, DebuggableException);

template <typename E>
AutoPtr<CaughtException> CopyOf(const E& exception) {
    // CopyCurrentException needs an exception being handled, so the object is really thrown and
    // copied inside the handler.
    try {
        throw exception;
    } catch (...) {
        return CopyCurrentException();
    }
}

TEST(ExceptionCopyingWithoutCopiers, DebuggableExceptionsKeepTheirName) {
    // The tests below mean something only while the registry is empty, so stop here if anything
    // has registered a copier.
    ASSERT_EQ(RegisteredExceptionCopierCount(), 0u);
    AutoPtr<CaughtException> holder = CopyOf(TestStackFull());
    EXPECT_STREQ(holder->what(), "TestStackFull");
    try {
        holder->Throw();
    } catch (const ExceptionCannotBeCopied&) {
        ADD_FAILURE() << "the class name was lost";
    } catch (const DebuggableException& e) {
        // The concrete class is lost without a copier, but the name travels with the base-class
        // copy.
        EXPECT_STREQ(e.what(), "TestStackFull");
    }
    AutoPtr<CaughtException> message = CopyOf(ExceptionPL("no route"));
    EXPECT_STREQ(message->what(), "no route");
}

TEST(ExceptionCopyingWithoutCopiers, OtherExceptionsCannotBeCopied) {
    // A failed copy still gives a holder, one that throws ExceptionCannotBeCopied instead of the
    // original.
    AutoPtr<CaughtException> holder = CopyOf(std::runtime_error("x"));
    EXPECT_STREQ(holder->what(), "ExceptionCannotBeCopied");
    EXPECT_THROW(holder->Throw(), ExceptionCannotBeCopied);
}

}  // namespace
