#include "transport/http/requests/HttpExchange.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/threads/PortableThread.h"
#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/messages/BodyByteLimit.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/messages/HttpRequestText.h"
#include "transport/http/requests/HttpResult.h"
#include "transport/http/messages/ResponseHeaderScanner.h"
#include "transport/http/connection/SocketReaderWriter.h"
#include "transport/http/connection/TcpConnection.h"
#include "transport/http/connection/TlsClientSession.h"

namespace {

// How often the waiting caller asks its stop functor.
constexpr std::chrono::milliseconds cStopPollPeriod{10};
// GET reads this much at a time (TLS one byte less). Reads of 4 KiB cost a
// system call per 4 KiB, which made a large download a third slower than
// other clients; 64 KiB keeps the stack buffer small and the calls few.
// POST answers are short and keep 4095.
constexpr int cGetReadSize = 64 * 1024;
constexpr int cPostReadSize = 4095;
constexpr size_t cPostChunkSize = 4096;
// Large writes keep a big body's many small reads from costing a write each.
constexpr size_t cOutputBufferSize = 256 * 1024;

// Worker outcomes that are no HttpResult: it ended before it signalled its
// start, or the caller abandoned it during the lookup.
constexpr int cWorkerNotStarted = 1;
constexpr int cWorkerAbandoned = 2;

// What the caller and the worker share, under its lock. The socket belongs
// here: the caller only shuts it down to wake the worker, and the side that
// lets go of the state last closes it.
struct ExchangeState {
    std::mutex lock;
    std::condition_variable changed;
    FileDescriptor socket;
    bool socketSupplied = false;
    bool abandoned = false;
    bool lookedUp = false;
    bool acknowledged = false;
    bool started = false;
    bool finished = false;
    // The worker is done with everything the caller lent it.
    bool ended = false;
    int result = 0;
    int httpStatus = 0;
    std::string wwwAuthenticate;
    std::string proxyAuthenticate;
};

// The parameter block of one exchange: made by the caller, owned by the
// worker once its thread runs. It holds copies of every text, so a worker
// that outlives an abandoning caller reads nothing of the caller's.
struct ExchangeJob {
    std::shared_ptr<ExchangeState> state;
    bool post = false;
    std::string host;
    uint16_t port = 0;
    std::string path;
    std::string postFile;
    std::string outputFile;
    HeaderHandler* headers = nullptr;
    bool useTls = false;
    bool tunnel = false;
    ProgressCallback progress = nullptr;
    MessageCallback message = nullptr;
    GetStopFunctor* stop = nullptr;
    std::string authorization;
    std::string proxyAuthorization;
    std::string proxyServer;
    uint16_t proxyPort = 0;
    // The state's socket, borrowed: the state outlives the job.
    int socket = -1;
    bool socketSupplied = false;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

std::string Text(const char* text) { return text ? text : ""; }

// A server's or proxy's demand for credentials.
bool IsChallenge(int status) { return status == 401 || status == 407; }

class ExchangeWorker {
public:
    explicit ExchangeWorker(ExchangeJob& job) : m_job(job) {}

    // The exchange from the worker's side; returns an HttpResult or one of
    // the two worker outcomes.
    int Run();

    int HttpStatus() const { return m_status; }
    const ResponseHeaderScanner& Scanner() const { return m_scanner; }

private:
    // A network failure, unless the stop functor says a stop caused it.
    int Fail(int code) { return m_job.stop->StopNow() ? cHttpStopped : code; }
    bool Message(const char* text) { return !m_job.message || m_job.message(text); }
    bool Progress(unsigned long bytes) { return !m_job.progress || m_job.progress(bytes); }

    bool OpenPostFile();
    bool LookUp(in_addr& address);
    bool WaitForAcknowledgement();
    bool Connect(const in_addr& address);
    bool SendAll(const char* data, size_t length);
    int SendBody();
    int Receive();
    // After the body could not be sent: the peer's answer when it refused
    // the request (status 300 or more), else sendFailure.
    int ReceiveRefusal(int sendFailure);
    int ReceiveBody(const char* bytes, size_t count);
    // Closes and deletes the output file: what a refused body wrote is of
    // no use to anyone.
    void DeleteOutput();

    ExchangeJob& m_job;
    bool m_usesProxy = false;
    TlsClientSession m_tls;
    SocketReaderWriter m_io;
    ResponseHeaderScanner m_scanner;
    OwnedFile m_postFile;
    uint64_t m_postSize = 0;
    OwnedFile m_output;
    int m_status = 0;
    uint64_t m_remaining = 0;
    uint64_t m_bodyBytes = 0;
};

bool ExchangeWorker::OpenPostFile() {
    struct stat status {};
    if (stat(m_job.postFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    m_postSize = static_cast<uint64_t>(status.st_size);
    m_postFile.reset(std::fopen(m_job.postFile.c_str(), "rbe"));
    return m_postFile != nullptr;
}

bool ExchangeWorker::LookUp(in_addr& address) {
    const std::string& name = m_usesProxy ? m_job.proxyServer : m_job.host;
    return TcpConnection::FindAddress(name.c_str(), address);
}

bool ExchangeWorker::WaitForAcknowledgement() {
    ExchangeState& state = *m_job.state;
    std::unique_lock<std::mutex> hold(state.lock);
    state.lookedUp = true;
    state.changed.notify_all();
    state.changed.wait(hold, [&] { return state.acknowledged || state.abandoned; });
    return !state.abandoned;
}

bool ExchangeWorker::Connect(const in_addr& address) {
    return TcpConnection::Connect(m_job.socket, address, m_usesProxy ? m_job.proxyPort : m_job.port);
}

bool ExchangeWorker::SendAll(const char* data, size_t length) {
    while (length > 0) {
        int chunk = static_cast<int>(std::min<size_t>(length, 1 << 30));
        int sent = m_io.Write(m_job.useTls, m_job.socket, data, chunk);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

int ExchangeWorker::SendBody() {
    char chunk[cPostChunkSize];
    uint64_t total = 0;
    for (;;) {
        size_t count = std::fread(chunk, 1, sizeof chunk, m_postFile.get());
        if (count == 0) break;
        total += count;
        if (!Message("Sending data") || !Progress(static_cast<unsigned long>(total))) return cHttpStopped;
        if (!SendAll(chunk, count)) return Fail(cHttpSendFailed);
    }
    if (std::ferror(m_postFile.get())) return Fail(cHttpSendFailed);
    if (!Message("Waiting for response")) return cHttpStopped;
    return cHttpCompleted;
}

int ExchangeWorker::Run() {
    if (m_job.post && !OpenPostFile()) return cWorkerNotStarted;
    m_usesProxy = ExchangeUsesProxy(m_job.proxyServer.c_str(), m_job.host.c_str());
    if (m_job.useTls && !m_tls.CreateContext(HttpsCertificateFile())) return cWorkerNotStarted;
    const std::string& name = m_usesProxy ? m_job.proxyServer : m_job.host;
    if (name.empty()) return cWorkerNotStarted;
    {
        std::lock_guard<std::mutex> hold(m_job.state->lock);
        m_job.state->result = cHttpCompleted;
        m_job.state->started = true;
    }
    m_job.state->changed.notify_all();

    in_addr address{};
    bool found = LookUp(address);
    if (!WaitForAcknowledgement()) return cWorkerAbandoned;
    if (!found) return Fail(cHttpLookupFailed);

    if (!Message("Connecting to server")) return cHttpStopped;
    if (!m_job.socketSupplied && !Connect(address)) return Fail(cHttpConnectFailed);
    if (m_job.useTls) {
        if (!m_tls.CreateSession(m_job.socket, m_job.host.c_str())) return Fail(cHttpTlsSessionFailed);
        m_io.SetSession(m_tls.Session());
        if (!m_tls.Handshake()) return Fail(cHttpTlsHandshakeFailed);
    }

    if (m_job.path.size() + m_job.host.size() + 100 >= cMaxRequestLine) return cHttpBadURL;
    RequestTextParts parts{m_job.post ? "POST" : "GET",
                           m_job.host.c_str(),
                           m_job.port,
                           m_job.path.c_str(),
                           m_job.useTls,
                           m_job.tunnel && m_usesProxy,
                           m_usesProxy,
                           m_job.post ? &m_postSize : nullptr,
                           m_job.authorization.c_str(),
                           m_job.proxyAuthorization.c_str(),
                           m_job.headers};
    std::string request = BuildRequestText(parts);
    if (!Message("Sending request")) return cHttpStopped;
    if (!SendAll(request.data(), request.size())) return Fail(cHttpSendFailed);
    if (m_job.post) {
        int sent = SendBody();
        // A proxy or server that refuses the request (a 407 challenge, say)
        // may answer before the body is all there and close, which cuts the
        // body short: its answer is the outcome, not the failed send. Only a
        // refusal counts; a success for a body never delivered is none.
        if (sent == cHttpSendFailed) return ReceiveRefusal(sent);
        if (sent != cHttpCompleted) return sent;
    }

    if (!m_job.outputFile.empty()) {
        m_output.reset(std::fopen(m_job.outputFile.c_str(), "wbe"));
        // A POST whose answer cannot be kept still counts; a GET fetches to keep it.
        if (!m_output && !m_job.post) return Fail(cHttpOutputFileFailed);
        if (m_output) std::setvbuf(m_output.get(), nullptr, _IOFBF, cOutputBufferSize);
    }
    int received = Receive();
    if (received == cHttpBodyTooLong) DeleteOutput();
    if (received != cHttpCompleted) return received;
    if (m_output && std::fclose(m_output.release()) != 0) return cHttpOutputFileFailed;
    return cHttpCompleted;
}

int ExchangeWorker::ReceiveRefusal(int sendFailure) {
    const int received = Receive();
    if (received == cHttpStopped) return received;
    if (m_scanner.Ended() && m_status >= 300) return cHttpCompleted;
    m_status = 0;
    return sendFailure;
}

void ExchangeWorker::DeleteOutput() {
    if (!m_output) return;
    m_output.reset();
    // A file that cannot be deleted is the caller's to clear; the transfer
    // has failed either way.
    (void)FileSystemCalls::The().Unlink(m_job.outputFile.c_str());
}

int ExchangeWorker::ReceiveBody(const char* bytes, size_t count) {
    if (m_scanner.LengthAnnounced()) count = static_cast<size_t>(std::min<uint64_t>(count, m_remaining));
    if (count == 0) return cHttpCompleted;
    // Checked before anything of the chunk is stored: a body past its bound
    // is refused whole, whatever length it announced.
    if (!BodyByteLimit::Admits(m_job.headers->m_bodyByteLimit, m_bodyBytes, count)) return cHttpBodyTooLong;
    if (m_output) {
        if (!m_job.post) {
            if (!Message("Receiving data")) return cHttpStopped;
            if (!Progress(m_scanner.LengthAnnounced() ? static_cast<unsigned long>(m_bodyBytes) : 0)) return cHttpStopped;
        }
        if (std::fwrite(bytes, 1, count, m_output.get()) != count) return cHttpOutputFileFailed;
    }
    m_bodyBytes += count;
    if (m_scanner.LengthAnnounced()) m_remaining -= count;
    return cHttpCompleted;
}

int ExchangeWorker::Receive() {
    char buffer[cGetReadSize];
    const int readSize = m_job.post ? cPostReadSize : cGetReadSize;
    bool report = false;
    bool skipLineFeed = false;
    for (;;) {
        int count = m_io.Read(m_job.useTls, m_job.socket, buffer, readSize, report);
        // A challenge's body is of no use: a peer that resets the connection
        // after the challenge's header (as a proxy does that did not read the
        // rest of a POST body) has answered all the same.
        if (count < 0 && m_scanner.Ended() && IsChallenge(m_status)) return cHttpCompleted;
        if (count < 0) return Fail(cHttpReceiveFailed);
        if (count == 0) {
            // A body cut short is a failed transfer, not a short file.
            if (m_scanner.Ended() && m_scanner.LengthAnnounced() && m_remaining > 0) return Fail(cHttpReceiveFailed);
            return cHttpCompleted;
        }
        const char* bytes = buffer;
        size_t left = static_cast<size_t>(count);
        if (!m_scanner.Ended()) {
            size_t used = m_scanner.Scan(bytes, left);
            bytes += used;
            left -= used;
            if (m_scanner.Failed()) return Fail(cHttpReceiveFailed);
            if (!m_scanner.Ended()) continue;
            m_status = m_scanner.Status();
            m_remaining = m_scanner.ContentLength();
            m_job.headers->ProcessResponseHeader(m_scanner.Block().c_str());
            report = !m_job.post && m_job.headers->m_sendBackChannel;
            skipLineFeed = m_scanner.LastCharacter() == '\r';
            if (m_job.tunnel && m_usesProxy && m_status == 200) return cHttpCompleted;
            // A challenge's body is of no use (the challenge loop answers
            // from the header and opens a new connection), so none of it is
            // read: no bound the caller set for the content applies to it.
            if (IsChallenge(m_status)) return cHttpCompleted;
        }
        if (skipLineFeed && left > 0) {
            if (*bytes == '\n') {
                ++bytes;
                --left;
            }
            skipLineFeed = false;
        }
        int stored = ReceiveBody(bytes, left);
        if (stored != cHttpCompleted) return stored;
        if (m_scanner.LengthAnnounced() && m_remaining == 0) return cHttpCompleted;
    }
}

// The worker's end: the result goes to the shared state, then everything
// the worker holds is let go (the state's socket with the last reference).
void FinishWorker(ExchangeJob& job, int result, const ExchangeWorker* worker) {
    ExchangeState& state = *job.state;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (result != cWorkerNotStarted && result != cWorkerAbandoned) {
            state.result = result;
            state.httpStatus = worker ? worker->HttpStatus() : 0;
            if (worker) {
                state.wwwAuthenticate = worker->Scanner().WwwAuthenticate();
                state.proxyAuthenticate = worker->Scanner().ProxyAuthenticate();
            }
            state.finished = true;
        }
        state.ended = true;
    }
    state.changed.notify_all();
}

// The exchange's result also when it ended by an exception: nothing may
// leave the worker's thread, the caller waits for a number.
int RunToResult(ExchangeWorker& worker) {
    try {
        return worker.Run();
    } catch (const std::bad_alloc&) {
        return cHttpNoMemory;
    } catch (const DebuggableException&) {
        // What a hook or a callback threw ends the exchange with its own result.
        return cHttpWorkerException;
    }
}

void RunWorker(void* argument) {
    std::unique_ptr<ExchangeJob> job(static_cast<ExchangeJob*>(argument));
    std::shared_ptr<ExchangeState> state = job->state;
    int result = cHttpNoMemory;
    try {
        ExchangeWorker worker(*job);
        result = RunToResult(worker);
        FinishWorker(*job, result, &worker);
    } catch (const std::bad_alloc&) {
        // Making the worker or copying its challenges out ran out of memory:
        // the result still reaches the waiting caller, without the challenges.
        FinishWorker(*job, result, nullptr);
    }
}

void CopyOut(const std::string& value, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t count = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
}

// Makes the exchange's socket; false when none can be made.
bool MakeSocket(ExchangeState& state, int timeoutSeconds) {
    state.socket = TcpConnection::OpenSocket(int64_t{timeoutSeconds} * 1000);
    return state.socket.IsOpen();
}

// The caller's side: start the worker, wait for it, stop it when asked.
int RunExchange(std::unique_ptr<ExchangeJob> job, GetStopFunctor& stop, int* httpStatus,
                const ExchangeOptions& options) {
    auto state = std::make_shared<ExchangeState>();
    job->state = state;
    if (job->message && !job->message("Looking up server")) return cHttpStopped;
    FileDescriptor* slot = options.socketSlot;
    if (slot && slot->IsOpen()) {
        state->socket = std::move(*slot);
        state->socketSupplied = true;
    } else if (!MakeSocket(*state, options.timeoutSeconds)) {
        return stop.ShouldStop() ? cHttpStopped : cHttpSocketCreateFailed;
    }
    job->socket = state->socket.Get();
    job->socketSupplied = state->socketSupplied;
    const bool post = job->post;
    PortableThread* thread = PortableThread::CreatePortableThread(&RunWorker, job.get());
    if (!thread) return cHttpThreadFailed;
    job.release();

    std::unique_lock<std::mutex> hold(state->lock);
    state->changed.wait(hold, [&] { return state->started || state->ended; });
    if (!state->started) {
        hold.unlock();
        thread->Abandon();
        return post ? cHttpPostNotStarted : cHttpThreadFailed;
    }
    while (!state->lookedUp && !state->ended) {
        hold.unlock();
        bool stopNow = stop.ShouldStop();
        stop.HasStopSource();
        hold.lock();
        if (stopNow) {
            // The resolver may hang; the worker ends by itself once it returns.
            state->abandoned = true;
            state->changed.notify_all();
            hold.unlock();
            thread->Abandon();
            return cHttpStopped;
        }
        state->changed.wait_for(hold, cStopPollPeriod, [&] { return state->lookedUp || state->ended; });
    }
    state->acknowledged = true;
    state->changed.notify_all();

    bool stopped = false;
    while (!state->ended) {
        hold.unlock();
        bool stopNow = !stopped && stop.ShouldStop();
        stop.HasStopSource();
        hold.lock();
        if (stopNow) {
            stopped = true;
            // Wakes a blocked connect, send or read; the number stays ours
            // until the last holder of the state closes it.
            shutdown(state->socket.Get(), SHUT_RDWR);
        }
        state->changed.wait_for(hold, cStopPollPeriod, [&] { return state->ended; });
    }
    CopyOut(state->wwwAuthenticate, options.wwwAuthenticate, options.wwwAuthenticateSize);
    CopyOut(state->proxyAuthenticate, options.proxyAuthenticate, options.proxyAuthenticateSize);
    int result = stopped ? cHttpStopped : state->result;
    int status = state->httpStatus;
    bool keepSocket = !stopped && slot && state->finished && result == cHttpCompleted && status == 200;
    if (keepSocket) *slot = std::move(state->socket);
    hold.unlock();
    thread->Abandon();
    if (httpStatus && !stopped) *httpStatus = status;
    return result;
}

std::unique_ptr<ExchangeJob> MakeJob(const char* host, uint16_t port, const char* path, const char* outputFile,
                                     HeaderHandler& headers, bool useTls, GetStopFunctor& stop,
                                     const ExchangeOptions& options) {
    auto job = std::make_unique<ExchangeJob>();
    job->host = Text(host);
    job->port = port;
    job->path = Text(path);
    job->outputFile = Text(outputFile);
    job->headers = &headers;
    job->useTls = useTls;
    job->progress = options.progress;
    job->message = options.message;
    job->stop = &stop;
    job->authorization = Text(options.authorization);
    job->proxyAuthorization = Text(options.proxyAuthorization);
    job->proxyServer = Text(options.proxyServer);
    job->proxyPort = options.proxyPort;
    return job;
}

}  // namespace

int Get(const char* host, uint16_t port, const char* path, const char* outputFile, HeaderHandler& headers,
        int* httpStatus, bool useTls, bool tunnel, GetStopFunctor& stop, const ExchangeOptions& options) {
    auto job = MakeJob(host, port, path, outputFile, headers, useTls, stop, options);
    job->tunnel = tunnel;
    return RunExchange(std::move(job), stop, httpStatus, options);
}

int Post(const char* host, uint16_t port, const char* path, const char* postFile, const char* outputFile,
         HeaderHandler& headers, int* httpStatus, bool useTls, GetStopFunctor& stop, const ExchangeOptions& options) {
    auto job = MakeJob(host, port, path, outputFile, headers, useTls, stop, options);
    job->post = true;
    job->postFile = Text(postFile);
    return RunExchange(std::move(job), stop, httpStatus, options);
}
