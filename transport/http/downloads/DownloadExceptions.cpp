#include "transport/http/downloads/DownloadExceptions.h"

#include <new>

#include "transport/http/downloads/DownloadInactivityTimeout.h"
#include "runtime/files/FileErrors.h"
#include "transport/http/downloads/HttpErrors.h"
#include "transport/http/downloads/HttpHandlerErrors.h"

namespace {

#define ZIV_COPIER(Name) {#Name, &CopyCurrentException<Name>}

// Newest is tried first: every class comes after the classes it derives from.
const DownloadExceptionCopier cCopiers[] = {
    ZIV_COPIER(std::exception),
    ZIV_COPIER(ExceptionPL),
    ZIV_COPIER(Http_err_AuthenticationFailed),
    ZIV_COPIER(Http_err_PROTOCOL),
    ZIV_COPIER(Http_err_BAD_SERVERNAME),
    ZIV_COPIER(Http_err_SOCKET_START),
    ZIV_COPIER(Http_err_SOCKET_CREATE),
    ZIV_COPIER(Http_err_SOCKET_CONNECT),
    ZIV_COPIER(Http_err_SOCKET_SEND),
    ZIV_COPIER(Http_err_SOCKET_RECEIVE),
    ZIV_COPIER(Http_err_SHORT_RESPONSE),
    ZIV_COPIER(Http_err_SSL1),
    ZIV_COPIER(Http_err_SSL2),
    ZIV_COPIER(Http_err_SSL3),
    ZIV_COPIER(Http_err_PROXY_CONNECT),
    ZIV_COPIER(Http_err_SOCKET_WSOCK),
    ZIV_COPIER(Http_err_BAD_URL),
    ZIV_COPIER(Http_err_MEMORY),
    ZIV_COPIER(DownloadInactivityTimeout),
    ZIV_COPIER(FileIOError),
    ZIV_COPIER(FormatError),
    ZIV_COPIER(BadFileNameError),
    ZIV_COPIER(DirectoryFoundError),
    ZIV_COPIER(DirectoryNotFoundError),
    ZIV_COPIER(DiskFullError),
    ZIV_COPIER(EndOfFileError),
    ZIV_COPIER(FileBusyError),
    ZIV_COPIER(FileCopyError),
    ZIV_COPIER(FileFoundError),
    ZIV_COPIER(FileLockError),
    ZIV_COPIER(FileMoveError),
    ZIV_COPIER(FileNotFoundError),
    ZIV_COPIER(FilePermissionError),
    ZIV_COPIER(FileSeekError),
    ZIV_COPIER(HttpHandlerKilled),
    ZIV_COPIER(HttpHandlerCANCEL),
    ZIV_COPIER(HttpHandlerPAUSE),
    ZIV_COPIER(HttpRestartableHashMismatch),
    ZIV_COPIER(HttpRestartableBadContent),
    ZIV_COPIER(HttpRestartableBadHttpStatus),
    ZIV_COPIER(HttpRestartableSizeMismatch),
    ZIV_COPIER(HttpRestartableBadRangeSpecifier),
    ZIV_COPIER(HttpRestartableIncompleteBody),
};

#undef ZIV_COPIER

[[maybe_unused]] const bool cCopiersRegistered = (RegisterDownloadExceptionCopiers(), true);

}  // namespace

const DownloadExceptionCopier* DownloadExceptionCopiers(size_t& count) {
    count = sizeof cCopiers / sizeof cCopiers[0];
    return cCopiers;
}

void RegisterDownloadExceptionCopiers() {
    static const bool registered = [] {
        // RegisterExceptionCopierFunction skips a copier already present, so
        // classes registered elsewhere before keep their place.
        for (const DownloadExceptionCopier& entry : cCopiers) RegisterExceptionCopierFunction(entry.copier);
        return true;
    }();
    (void)registered;
}

void HandleDownloadException(std::string& retry, std::string& failure) {
    try {
        throw;
    } catch (const HttpHandlerKilled&) {
        throw;
    } catch (const HttpHandlerCANCEL&) {
        throw;
    } catch (const DownloadInactivityTimeout&) {
        retry = "DownloadInactivityTimeout";
    } catch (const Http_err_SOCKET_START&) {
        retry = "Http_err_SOCKET_START";
    } catch (const Http_err_SOCKET_CREATE&) {
        retry = "Http_err_SOCKET_CREATE";
    } catch (const Http_err_SOCKET_CONNECT&) {
        retry = "Http_err_SOCKET_CONNECT";
    } catch (const Http_err_SOCKET_SEND&) {
        retry = "Http_err_SOCKET_SEND";
    } catch (const Http_err_SOCKET_RECEIVE&) {
        retry = "Http_err_SOCKET_RECEIVE";
    } catch (const Http_err_SHORT_RESPONSE&) {
        retry = "Http_err_SHORT_RESPONSE";
    } catch (const Http_err_SSL3&) {
        retry = "Http_err_SSL3";
    } catch (const Http_err_SOCKET_WSOCK&) {
        retry = "Http_err_SOCKET_WSOCK";
    } catch (const HttpRestartableBadRangeSpecifier&) {
        retry = "HttpRestartableBadRangeSpecifier";
    } catch (const HttpRestartableBadHttpStatus&) {
        retry = "HttpRestartableBadHttpStatus";
    } catch (const HttpRestartableBadContent&) {
        retry = "HttpRestartableBadContent";
    } catch (const HttpRestartableSizeMismatch&) {
        retry = "HttpRestartableSizeMismatch";
    } catch (const HttpRestartableHashMismatch&) {
        retry = "HttpRestartableHashMismatch";
    } catch (const HttpRestartableIncompleteBody&) {
        // A body that ends short is a cut connection: the next attempt
        // resumes from the blocks already verified.
        retry = "HttpRestartableIncompleteBody";
    } catch (const Http_err_AuthenticationFailed&) {
        retry = "Http_err_AuthenticationFailed";
    } catch (const Http_err_PROTOCOL&) {
        retry = "Http_err_PROTOCOL";
    } catch (const Http_err_MEMORY&) {
        retry = "Http_err_MEMORY";
    } catch (const Http_err_BAD_SERVERNAME&) {
        retry = "Http_err_BAD_SERVERNAME";
    } catch (const Http_err_SSL1&) {
        retry = "Http_err_SSL1";
    } catch (const Http_err_SSL2&) {
        retry = "Http_err_SSL2";
    } catch (const Http_err_BAD_URL&) {
        failure = "Http_err_BAD_URL";
    } catch (const Http_err_PROXY_CONNECT&) {
        failure = "Http_err_PROXY_CONNECT";
    } catch (const HttpHandlerPAUSE&) {
        retry = "HttpHandlerPAUSE";
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& exception) {
        failure = exception.what();
    } catch (...) {
        // Of no known class: retried, under a general text.
        retry = "Unexpected communications error";
    }
}
