// The download path's exception sorting and its copiers: the texts of every
// class, stops passing through, and copies thrown again on another thread as
// their own class.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <thread>
#include <typeinfo>

#include "transport/http/downloads/DownloadInactivityTimeout.h"
#include "foundation/errors/CaughtException.h"
#include "runtime/files/FileErrors.h"
#include "transport/http/downloads/DownloadExceptions.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/downloads/HttpHandlerErrors.h"

namespace {

struct Sorted {
    std::string retry = "old retry";
    std::string failure = "old failure";
};

template <typename T>
Sorted Sort(const T& exception) {
    Sorted sorted;
    try {
        throw exception;
    } catch (...) {
        HandleDownloadException(sorted.retry, sorted.failure);
    }
    return sorted;
}

TEST(DownloadExceptionsTest, EachClassGivesItsText) {
    struct Case {
        std::function<Sorted()> sort;
        const char* text;
        bool isRetry;
    };
    const Case cases[] = {
        {[] { return Sort(DownloadInactivityTimeout()); }, "DownloadInactivityTimeout", true},
        {[] { return Sort(Http_err_SOCKET_START()); }, "Http_err_SOCKET_START", true},
        {[] { return Sort(Http_err_SOCKET_CREATE()); }, "Http_err_SOCKET_CREATE", true},
        {[] { return Sort(Http_err_SOCKET_CONNECT()); }, "Http_err_SOCKET_CONNECT", true},
        {[] { return Sort(Http_err_SOCKET_SEND()); }, "Http_err_SOCKET_SEND", true},
        {[] { return Sort(Http_err_SOCKET_RECEIVE()); }, "Http_err_SOCKET_RECEIVE", true},
        {[] { return Sort(Http_err_SHORT_RESPONSE()); }, "Http_err_SHORT_RESPONSE", true},
        {[] { return Sort(Http_err_SSL3()); }, "Http_err_SSL3", true},
        {[] { return Sort(Http_err_SOCKET_WSOCK(10054)); }, "Http_err_SOCKET_WSOCK", true},
        {[] { return Sort(HttpRestartableBadRangeSpecifier()); }, "HttpRestartableBadRangeSpecifier", true},
        {[] { return Sort(HttpRestartableBadHttpStatus()); }, "HttpRestartableBadHttpStatus", true},
        {[] { return Sort(HttpRestartableBadContent()); }, "HttpRestartableBadContent", true},
        {[] { return Sort(HttpRestartableSizeMismatch()); }, "HttpRestartableSizeMismatch", true},
        {[] { return Sort(HttpRestartableHashMismatch()); }, "HttpRestartableHashMismatch", true},
        // A body that ended short is a cut connection: the next attempt resumes.
        {[] { return Sort(HttpRestartableIncompleteBody()); }, "HttpRestartableIncompleteBody", true},
        {[] { return Sort(Http_err_AuthenticationFailed()); }, "Http_err_AuthenticationFailed", true},
        {[] { return Sort(Http_err_PROTOCOL()); }, "Http_err_PROTOCOL", true},
        {[] { return Sort(Http_err_MEMORY()); }, "Http_err_MEMORY", true},
        {[] { return Sort(Http_err_BAD_SERVERNAME()); }, "Http_err_BAD_SERVERNAME", true},
        {[] { return Sort(Http_err_SSL1()); }, "Http_err_SSL1", true},
        {[] { return Sort(Http_err_SSL2()); }, "Http_err_SSL2", true},
        {[] { return Sort(Http_err_BAD_URL()); }, "Http_err_BAD_URL", false},
        {[] { return Sort(Http_err_PROXY_CONNECT()); }, "Http_err_PROXY_CONNECT", false},
        {[] { return Sort(HttpHandlerPAUSE()); }, "HttpHandlerPAUSE", true},
        {[] { return Sort(FileDiskFullError()); }, "FileDiskFullError", false},
        {[] { return Sort(ExceptionPL("disk gone")); }, "disk gone", false},
        {[] { return Sort(std::runtime_error("odd")); }, "odd", false},
        {[] { return Sort(42); }, "Unexpected communications error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Sorted sorted = c.sort();
        EXPECT_EQ(c.isRetry ? c.text : "old retry", sorted.retry);
        EXPECT_EQ(c.isRetry ? "old failure" : c.text, sorted.failure);
    }
}

TEST(DownloadExceptionsTest, StopsPassThroughUntouched) {
    Sorted sorted;
    EXPECT_THROW(
        {
            try {
                throw HttpHandlerCANCEL();
            } catch (...) {
                HandleDownloadException(sorted.retry, sorted.failure);
            }
        },
        HttpHandlerCANCEL);
    EXPECT_THROW(
        {
            try {
                throw HttpHandlerKilled();
            } catch (...) {
                HandleDownloadException(sorted.retry, sorted.failure);
            }
        },
        HttpHandlerKilled);
    EXPECT_THROW(
        {
            try {
                throw std::bad_alloc();
            } catch (...) {
                HandleDownloadException(sorted.retry, sorted.failure);
            }
        },
        std::bad_alloc);
    EXPECT_EQ("old retry", sorted.retry);
    EXPECT_EQ("old failure", sorted.failure);
}

TEST(DownloadExceptionsTest, CopiersAreRegisteredInOrderBasesFirst) {
    size_t count = 0;
    const DownloadExceptionCopier* copiers = DownloadExceptionCopiers(count);
    ASSERT_EQ(43u, count);
    const char* const expected[] = {
        "std::exception", "ExceptionPL", "Http_err_AuthenticationFailed", "Http_err_PROTOCOL",
        "Http_err_BAD_SERVERNAME", "Http_err_SOCKET_START", "Http_err_SOCKET_CREATE", "Http_err_SOCKET_CONNECT",
        "Http_err_SOCKET_SEND", "Http_err_SOCKET_RECEIVE", "Http_err_SHORT_RESPONSE", "Http_err_SSL1",
        "Http_err_SSL2", "Http_err_SSL3", "Http_err_PROXY_CONNECT", "Http_err_SOCKET_WSOCK", "Http_err_BAD_URL",
        "Http_err_MEMORY", "DownloadInactivityTimeout", "FileIOError", "FormatError", "BadFileNameError",
        "DirectoryFoundError", "DirectoryNotFoundError", "DiskFullError", "EndOfFileError", "FileBusyError",
        "FileCopyError", "FileFoundError", "FileLockError", "FileMoveError", "FileNotFoundError",
        "FilePermissionError", "FileSeekError", "HttpHandlerKilled", "HttpHandlerCANCEL", "HttpHandlerPAUSE",
        "HttpRestartableHashMismatch", "HttpRestartableBadContent", "HttpRestartableBadHttpStatus",
        "HttpRestartableSizeMismatch", "HttpRestartableBadRangeSpecifier", "HttpRestartableIncompleteBody",
    };
    for (size_t i = 0; i < count; ++i) EXPECT_STREQ(expected[i], copiers[i].className) << i;
    const uint32_t before = RegisteredExceptionCopierCount();
    RegisterDownloadExceptionCopiers();
    EXPECT_EQ(before, RegisteredExceptionCopierCount());
    EXPECT_GE(before, 43u);
}

// Copies an exception thrown on a worker thread and throws it again here.
template <typename Thrown>
AutoPtr<CaughtException> CopyOnAnotherThread(const Thrown& exception) {
    AutoPtr<CaughtException> holder;
    std::thread worker([&] {
        try {
            throw exception;
        } catch (...) {
            holder = CopyCurrentException();
        }
    });
    worker.join();
    return holder;
}

TEST(DownloadExceptionsTest, CopiesKeepTheirClassAcrossThreads) {
    try {
        ConsumeAndThrowACopy(CopyOnAnotherThread(FileNotFoundError(2)));
        FAIL() << "nothing thrown";
    } catch (const FileNotFoundError& copy) {
        EXPECT_EQ(typeid(FileNotFoundError), typeid(copy));
        EXPECT_EQ(2, copy.ErrorNumber());
    }
    // No copier of its own: carried as its base, still named as itself.
    try {
        ConsumeAndThrowACopy(CopyOnAnotherThread(FileDiskFullError()));
        FAIL() << "nothing thrown";
    } catch (const FileIOError& copy) {
        EXPECT_STREQ("FileDiskFullError", copy.what());
    }
    try {
        ConsumeAndThrowACopy(CopyOnAnotherThread(Http_err_SOCKET_WSOCK(104)));
        FAIL() << "nothing thrown";
    } catch (const Http_err_SOCKET_WSOCK& copy) {
        EXPECT_EQ(104, copy.ErrorNumber());
    }
    try {
        ConsumeAndThrowACopy(CopyOnAnotherThread(HttpRestartableHashMismatch()));
        FAIL() << "nothing thrown";
    } catch (const HttpRestartableHashMismatch& copy) {
        EXPECT_EQ(typeid(HttpRestartableHashMismatch), typeid(copy));
    }
    try {
        ConsumeAndThrowACopy(CopyOnAnotherThread(HttpRestartableIncompleteBody()));
        FAIL() << "nothing thrown";
    } catch (const HttpRestartableIncompleteBody& copy) {
        EXPECT_EQ(typeid(HttpRestartableIncompleteBody), typeid(copy));
    }
}

}  // namespace
