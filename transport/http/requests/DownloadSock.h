// DownloadSock: the socket worker of one Download: runs the request-style
// client's GET (or, with a post file, POST) for the borrowed URL and maps the
// engine's integer result and HTTP status to a TransportStatus. Owned by its
// Download; used on the calling thread (the engine runs its own worker).
#pragma once

#include "transport/http/requests/HttpExchange.h"
#include "transport/http/TransportStatus.h"

class AuthenticationHandler;
class HeaderHandler;
using StopFunction = bool (*)();

class DownloadSock {
public:
    // url: borrowed from the owner. postFile: the request body's file, or
    // null for a GET.
    DownloadSock(const char* url, const char* postFile) : m_url(url), m_postFile(postFile) {}
    DownloadSock(const DownloadSock&) = delete;
    DownloadSock& operator=(const DownloadSock&) = delete;

    // The reserved integer and the directory flag have no effect. Never
    // throws for a transfer failure: one of the system's exceptions out of
    // the engine counts as cHttpWorkerException; an allocation failure
    // passes.
    TransportStatus DoDownload(const char* targetPath, int& reserved, bool directory, HeaderHandler& headers,
                               AuthenticationHandler& credentials, ProgressCallback progress,
                               MessageCallback message, StopFunction stop);

    // The status of an engine result r with HTTP status s for url; a body
    // cut at its bound (cHttpBodyTooLong) of an answer other than 200 reads
    // as that answer's failure.
    static TransportStatus MapResult(int result, int httpStatus, const char* url);

private:
    const char* m_url;
    const char* m_postFile;
};
