// DownloadsAvailable: the relay query behind the download pending list:
// whether an action's files can be fetched now, and from where. Each source
// asked is fetched at "<base>/<action id>/0"; a body of exactly one byte
// means the source holds the action's files. An HTTP status outside
// 500..599 is a definite answer that ends the search (a 404 among them); a
// server error or a source that cannot be reached lets the next one be
// asked; a stop request abandons the request in progress. Main thread
// only (it reads the options and writes the client log).
#pragma once

#include <cstdint>

class DownloadConfiguration;

// With "_ZIVClient_Download_Direct" set: the files' own URLs, true. Else,
// while the agent is registered, the local relay alone when its download
// URL is set, otherwise the primary and secondary download relays and the
// masthead's mirror (not under "_ZIVClient_Download_MirrorBypass"); the
// first that holds the files becomes configuration's mirror, true. When no
// source was chosen: the files' own URLs and true under
// "_ZIVClient_Download_DirectOnFail" if no source gave a definite answer
// (never after the local relay was asked), else false. Throws std::bad_alloc
// and the storage layer's errors of the temporary file.
bool DownloadsAvailable(uint64_t actionId, DownloadConfiguration& configuration);
