// The exceptions of the download path across threads and their sorting. At
// program start (static initialisation, before any thread) a copier is
// registered for each class that a download, the file layer or the HTTP
// client raises, bases before the classes derived from them, so that a copy
// made on the download job's thread is thrown again as its own class on the
// manager's. HandleDownloadException sorts what an attempt threw into a
// retry text or a failure text, or lets a stop pass through; it keeps no
// state and runs on the download job's thread.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/errors/CaughtException.h"

struct DownloadExceptionCopier {
    const char* className;
    ExceptionCopierFunction copier;
};

// The registered copiers in registration order.
const DownloadExceptionCopier* DownloadExceptionCopiers(size_t& count);
// Registers them all (done once at start-up; later calls do nothing).
void RegisterDownloadExceptionCopiers();

// Called inside a catch handler: rethrows the current exception and sorts it.
// HttpHandlerKilled and HttpHandlerCANCEL are thrown on unchanged, and so
// is std::bad_alloc (no retry helps a process out of memory); every other
// class assigns exactly one of the two texts.
void HandleDownloadException(std::string& retry, std::string& failure);
