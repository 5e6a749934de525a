/*
 * Checks how an exception being handled is copied into a holder that can throw it again later.
 * Copiers are registered per class in a process-wide registry; a class without one is copied
 * through a registered base, or replaced by ExceptionCannotBeCopied if nothing fits. The tests
 * throw an object, copy it inside the handler, then throw from the holder and look at the type,
 * name and data that arrive. The last part checks CurrentExceptionName, which turns the exception
 * being handled into a short text.
 */
#include "foundation/errors/CaughtException.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// A small file-error family of the test's own, registered base first.
class TestFileIOError : public DebuggableException {
public:
    // The code is data beyond the name, so the tests can tell a full copy from one that kept just
    // the class name.
    explicit TestFileIOError(int code = 0) : code(code) {}
    ZIV_EXCEPTION_NAME(TestFileIOError)
    int code;
};
ZIV_EXCEPTION_CLASS(TestFileNotFoundError, TestFileIOError);
// Never registered: copied through its base.
ZIV_EXCEPTION_CLASS(TestDiskFullError, TestFileIOError);
// Never registered, and no base of it is either.
ZIV_EXCEPTION_CLASS(TestStackFull, DebuggableException);
ZIV_MESSAGE_EXCEPTION_CLASS(TestUrlError, ExceptionPL);
// Has no base class, so no copier for an exception base can match it.
struct TestMarker {};

class ExceptionCopying : public testing::Test {
protected:
    // Runs before each test of the fixture. Repeating it is harmless because a copier already
    // present is not entered twice. TestFileNotFoundError fits both its own copier and that of
    // TestFileIOError, and its own must win.
    void SetUp() override {
        RegisterExceptionCopier<std::exception>();
        RegisterExceptionCopier<ExceptionPL>();
        RegisterExceptionCopier<TestFileIOError>();
        RegisterExceptionCopier<TestFileNotFoundError>();
    }

    // Throws by the static type E, so pass the object as its own class; through a base reference
    // it would be sliced before the copy is made.
    template <typename E>
    static AutoPtr<CaughtException> CopyOf(const E& exception) {
        try {
            throw exception;
        } catch (...) {
            return CopyCurrentException();
        }
    }
};

TEST_F(ExceptionCopying, RegisteredClassIsThrownAgainAsItselfAndAsItsBase) {
    AutoPtr<CaughtException> holder = CopyOf(TestFileNotFoundError(2));
    ASSERT_TRUE(holder);
    EXPECT_STREQ(holder->what(), "TestFileNotFoundError");
    EXPECT_STREQ(holder->What(), "TestFileNotFoundError");
    try {
        // Throwing from the holder leaves it intact, which is why it can be used again below.
        holder->Throw();
    } catch (const TestFileNotFoundError& e) {
        EXPECT_EQ(e.code, 2);
    }
    // The holder can throw as often as asked; a base handler catches it too.
    bool caughtAsBase = false;
    try {
        // Ownership moves into the call, so the holder is gone afterwards even though the call
        // leaves by an exception.
        ConsumeAndThrowACopy(std::move(holder));
    } catch (const TestFileIOError& e) {
        caughtAsBase = true;
        EXPECT_STREQ(e.what(), "TestFileNotFoundError");
        EXPECT_EQ(e.code, 2);
    }
    // Without the flag a call that threw nothing would go unnoticed, since the checks sit inside
    // the handler.
    EXPECT_TRUE(caughtAsBase);
    EXPECT_TRUE(holder.IsNull());
}

TEST_F(ExceptionCopying, CopyIsIndependentOfTheOriginal) {
    AutoPtr<CaughtException> holder;
    {
        TestFileNotFoundError original(9);
        holder = CopyOf(original);
        // Changed after the copy was taken, and then destroyed at the end of the block; the holder
        // must still say 9.
        original.code = 1;
    }
    // The inner handler checks the code and rethrows, so that EXPECT_THROW can check the type of
    // the same exception.
    EXPECT_THROW(
        try { holder->Throw(); } catch (const TestFileNotFoundError& e) {
            EXPECT_EQ(e.code, 9);
            throw;
        },
        TestFileNotFoundError);
}

// The copier of TestFileIOError copies the base part, so the thrown object has the base type. The
// code 28 survives as a base member, and the derived name is carried along separately.
TEST_F(ExceptionCopying, UnregisteredSubclassKeepsItsNameThroughItsBase) {
    AutoPtr<CaughtException> holder = CopyOf(TestDiskFullError(28));
    EXPECT_STREQ(holder->what(), "TestDiskFullError");
    try {
        holder->Throw();
    } catch (const TestDiskFullError&) {
        ADD_FAILURE() << "no copier knows the class itself";
    } catch (const TestFileIOError& e) {
        // Both what() and ClassName() name the original class, although the object is now a plain
        // TestFileIOError.
        EXPECT_STREQ(e.what(), "TestDiskFullError");
        EXPECT_STREQ(e.ClassName(), "TestDiskFullError");
        EXPECT_EQ(e.code, 28);
        // A copy of the copy still has the name.
        AutoPtr<CaughtException> again = CopyCurrentException();
        EXPECT_STREQ(again->what(), "TestDiskFullError");
    }
}

// Neither this class nor DebuggableException itself is registered, yet a handler for the latter
// still receives the name.
TEST_F(ExceptionCopying, UnregisteredDebuggableExceptionKeepsItsName) {
    AutoPtr<CaughtException> holder = CopyOf(TestStackFull());
    EXPECT_STREQ(holder->what(), "TestStackFull");
    try {
        holder->Throw();
    } catch (const DebuggableException& e) {
        EXPECT_STREQ(e.what(), "TestStackFull");
        EXPECT_STREQ(e.ClassName(), "TestStackFull");
    }
}

TEST_F(ExceptionCopying, MessagesOfTheMessageFamilyAreKept) {
    AutoPtr<CaughtException> plain = CopyOf(ExceptionPL("disk on fire"));
    EXPECT_STREQ(plain->what(), "disk on fire");
    // Copied as ExceptionPL, its registered base: what() keeps the message and ClassName() keeps
    // the derived name.
    AutoPtr<CaughtException> derived = CopyOf(TestUrlError("bad scheme"));
    EXPECT_STREQ(derived->what(), "bad scheme");
    try {
        derived->Throw();
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "bad scheme");
        EXPECT_STREQ(e.ClassName(), "TestUrlError");
    }
}

TEST_F(ExceptionCopying, StandardExceptionsKeepTheirText) {
    AutoPtr<CaughtException> holder = CopyOf(std::runtime_error("socket closed"));
    EXPECT_STREQ(holder->what(), "socket closed");
    try {
        // A runtime_error comes back as CopiedStdException, which carries the text; handlers for
        // runtime_error would not match it.
        holder->Throw();
    } catch (const CopiedStdException& e) {
        EXPECT_STREQ(e.what(), "socket closed");
        EXPECT_STREQ(e.ClassName(), "CopiedStdException");
    }
    // The same holder throws a second time, now caught through the standard base.
    EXPECT_THROW(holder->Throw(), std::exception);
}

TEST_F(ExceptionCopying, ExceptionsOutsideTheFamilyCannotBeCopied) {
    // Even an object of no exception class yields a usable holder, so callers need no null check
    // on this path.
    AutoPtr<CaughtException> marker = CopyOf(TestMarker());
    EXPECT_STREQ(marker->what(), "ExceptionCannotBeCopied");
    EXPECT_THROW(marker->Throw(), ExceptionCannotBeCopied);
    AutoPtr<CaughtException> number = CopyOf(42);
    EXPECT_THROW(ConsumeAndThrowACopy(std::move(number)), ExceptionCannotBeCopied);
}

TEST_F(ExceptionCopying, OutsideAHandlerGivesExceptionCannotBeCopied) {
    AutoPtr<CaughtException> holder = CopyCurrentException();
    EXPECT_STREQ(holder->what(), "ExceptionCannotBeCopied");
}

TEST_F(ExceptionCopying, EmptyHolderThrowsNothing) {
    // An empty holder means there was no error to pass on, so the call simply returns.
    EXPECT_NO_THROW(ConsumeAndThrowACopy(AutoPtr<CaughtException>()));
}

TEST_F(ExceptionCopying, RegisteringTwiceLeavesOneEntry) {
    // Taken after SetUp, so the count already includes the fixture's classes and the test works
    // with differences.
    const uint32_t before = RegisteredExceptionCopierCount();
    RegisterExceptionCopier<TestFileNotFoundError>();
    // Registering by class and by function pointer lead to the same entry, so this adds nothing
    // either.
    RegisterExceptionCopierFunction(&CopyCurrentException<TestFileNotFoundError>);
    EXPECT_EQ(RegisteredExceptionCopierCount(), before);
    RegisterExceptionCopierFunction(&CopyCurrentException<TestDiskFullError>);
    // A duplicate of a newly added copier is dropped too: two calls, one more entry.
    RegisterExceptionCopierFunction(&CopyCurrentException<TestDiskFullError>);
    EXPECT_EQ(RegisteredExceptionCopierCount(), before + 1);
    // Now registered, the class is copied as itself.
    EXPECT_THROW(CopyOf(TestDiskFullError(1))->Throw(), TestDiskFullError);
}

}  // namespace

namespace {

// Names the exception the thrower throws, as a handler of anything sees it.
std::string NameOfThrown(void (*thrower)()) {
    try {
        thrower();
    } catch (...) {
        // The returned string copies the text before the temporary CurrentExceptionName is
        // destroyed.
        return CurrentExceptionName().Text();
    }
    return "nothing thrown";
}

TEST(CurrentExceptionName, NamesTheClassAndTextOfWhatIsBeingHandled) {
    // The lambdas capture nothing, so they convert to plain function pointers. An exception whose
    // text is its class name is shown once, one with a message as "name: message", a standard one
    // by its text alone. The last row is cut to cTextSize - 1 characters, which leaves a byte for
    // the terminator.
    const struct {
        const char* what;
        void (*thrower)();
        std::string expected;
    } cases[] = {
        {"debuggable", [] { throw TestStackFull(); }, "TestStackFull"},
        {"with a message", [] { throw TestUrlError("bad host"); }, "TestUrlError: bad host"},
        {"out of memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"standard", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"no exception class", [] { throw TestMarker(); }, "unknown exception"},
        {"long text cut", [] { throw std::runtime_error(std::string(1000, 'x')); },
         std::string(CurrentExceptionName::cTextSize - 1, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NameOfThrown(c.thrower), c.expected);
    }
}

// Asking outside a handler is allowed and gives a fixed text.
TEST(CurrentExceptionName, OutsideAHandlerSaysSo) { EXPECT_STREQ(CurrentExceptionName().Text(), "no exception"); }

}  // namespace
