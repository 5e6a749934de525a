/*
 * Owns BIOs and joins OpenSSL's BIO calls to the system's streams and buffers. A stream BIO keeps
 * a plain pointer to its DataReader or DataWriter, and OpenSSL reaches the stream through the
 * callbacks below. An exception thrown by the stream ends in the callback as a failed call, and
 * operator>> or operator<< then throws a failure class of its own, so the first exception's type
 * is lost. The makers put a new BIO into an AutoBIO before setting it up, so a throw during the
 * set-up frees it.
 */
#include "crypto/openssl/pkcs7/AutoBIO.h"

#include <algorithm>
#include <climits>

#include "crypto/openssl/OpenSSLError.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"
#include "foundation/strings/FileLocation.h"

namespace {

// BIO_CTRL_* commands the stream BIOs answer.
const int cControlEndOfFile = BIO_CTRL_EOF;      // 2
const int cControlPending = BIO_CTRL_PENDING;    // 10
const int cControlFlush = BIO_CTRL_FLUSH;        // 11

// The cast back from void* is right because NewReadingBIO stores exactly a DataReader*. The
// address of a derived class stored without that conversion could differ and break this cast; the
// same holds for the writer.
DataReader& ReaderOf(BIO* bio) { return *static_cast<DataReader*>(BIO_get_data(bio)); }
DataWriter& WriterOf(BIO* bio) { return *static_cast<DataWriter*>(BIO_get_data(bio)); }

int ReadFromReader(BIO* bio, char* bytes, int length) {
    try {
        DataReader& reader = ReaderOf(bio);
        if (reader.Finished() || length <= 0) return 0;
        // The buffer lies over OpenSSL's own memory, so the reader places its bytes there directly
        // and can give fewer than length; the used length is what the caller learns.
        Buffer buffer(Data(reinterpret_cast<byte*>(bytes), static_cast<uint32_t>(length)));
        reader >> buffer;
        return static_cast<int>(buffer.UsedLength());
    } catch (...) {
        return -1;  // OpenSSL sees a failed read and reports it to its caller
    }
}

long ReaderControl(BIO* bio, int command, long, void*) {
    try {
        DataReader& reader = ReaderOf(bio);
        if (command == cControlEndOfFile) return reader.Finished() ? 1 : 0;
        // The 1 says that the reader is not finished; it is no count of waiting bytes.
        if (command == cControlPending) return reader.Finished() ? 0 : 1;
        return 0;
    } catch (...) {
        return 0;  // no exception may cross OpenSSL's frames: "not supported"
    }
}

int WriteToWriter(BIO* bio, const char* bytes, int length) {
    try {
        if (length <= 0) return 0;
        WriterOf(bio) << ConstData(reinterpret_cast<const byte*>(bytes), static_cast<uint32_t>(length));
        // The whole length is reported once the writer returns without throwing, so this BIO never
        // reports a partial write.
        return length;
    } catch (...) {
        return -1;  // no exception may cross OpenSSL's frames: a failed call
    }
}

int PutsToWriter(BIO* bio, const char* text) {
    try {
        ConstData bytes(text);
        WriterOf(bio) << bytes;
        return static_cast<int>(bytes.Length());
    } catch (...) {
        return -1;  // no exception may cross OpenSSL's frames: a failed call
    }
}

// Flush has to answer 1, since FlushBIO throws on anything below 1. The reading BIO answers 0 to
// the same command, so FlushBIO on it throws.
long WriterControl(BIO*, int command, long, void*) { return command == cControlFlush ? 1 : 0; }

// The reader or writer is not the BIO's to free.
int DestroyNothing(BIO*) { return 1; }

BIO_METHOD* MakeMethod(const char* name, bool reading) {
    BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, name);
    if (!method) return nullptr;
    // Just one direction is set: OpenSSL refuses a write to a reading BIO and a read from a
    // writing one as unsupported.
    bool set = reading ? BIO_meth_set_read(method, &ReadFromReader) && BIO_meth_set_ctrl(method, &ReaderControl)
                       : BIO_meth_set_write(method, &WriteToWriter) && BIO_meth_set_puts(method, &PutsToWriter) &&
                             BIO_meth_set_ctrl(method, &WriterControl);
    if (!set || !BIO_meth_set_destroy(method, &DestroyNothing)) {
        BIO_meth_free(method);
        return nullptr;
    }
    return method;
}

// Made once, on first use (thread-safe), kept until exit.
const BIO_METHOD* ReadingMethod() {
    // A null from a failed MakeMethod is kept as well: it is not tried again, and each later
    // NewReadingBIO throws NewBIOFailed.
    static BIO_METHOD* const method = MakeMethod("data reader", true);
    return method;
}

const BIO_METHOD* WritingMethod() {
    static BIO_METHOD* const method = MakeMethod("data writer", false);
    return method;
}

AutoBIO NewStreamBIO(const BIO_METHOD* method, void* stream) {
    if (!method) throw NewBIOFailed();
    AutoBIO bio = NewBIO(method);
    BIO_set_data(bio, stream);
    // BIO_read and BIO_write refuse a BIO whose init flag is zero. The stream pointer goes in
    // first because the callbacks dereference it without a check.
    BIO_set_init(bio, 1);
    return bio;
}

}  // namespace

AutoBIO& AutoBIO::operator=(AutoBIO&& other) noexcept {
    // Without this test a self-move would free the BIO and then keep the pointer to it.
    if (this == &other) return *this;
    DisposeBIO(m_bio);
    m_bio = other.Release();
    return *this;
}

BIO* AutoBIO::Release() {
    BIO* bio = m_bio;
    m_bio = nullptr;
    return bio;
}

void AutoBIO::DisposeBIO(BIO* bio) {
    if (bio) BIO_free(bio);
}

AutoBIODeque& AutoBIODeque::operator=(AutoBIODeque&& other) noexcept {
    if (this == &other) return *this;
    DisposeBIODeque(m_first);
    m_first = other.m_first;
    other.m_first = nullptr;
    return *this;
}

void AutoBIODeque::PushBack(AutoBIO bio) {
    if (!m_first) {
        m_first = bio.Release();
        return;
    }
    // BIO_push walks to the end of the chain and links there, so the first BIO stays the head.
    // Release gives up ownership, since from now on the deque frees the BIO as part of the chain.
    BIO_push(m_first, bio.Release());
}

AutoBIO AutoBIODeque::PopFront() {
    BIO* first = m_first;
    // BIO_pop unlinks the first BIO and returns the one behind it, or null when it was the last,
    // which leaves the deque empty.
    m_first = BIO_pop(first);
    return AutoBIO(first);
}

void AutoBIODeque::DisposeBIODeque(BIO* first) {
    while (first) {
        // The next BIO has to be fetched before the free, after which the link to it is gone.
        BIO* next = BIO_pop(first);
        BIO_free(first);
        first = next;
    }
}

AutoBIO NewBIO(const BIO_METHOD* method) {
    BIO* bio = BIO_new(method);
    if (!bio) throw NewBIOFailed();
    return AutoBIO(bio);
}

AutoBIO NewBIO(ConstData bytes) {
    // A negative length would make OpenSSL measure a C string instead.
    if (bytes.Length() > static_cast<uint32_t>(INT_MAX)) throw NewBIOFailed();
    // BIO_new_mem_buf fails on a null pointer even for length 0, so empty data without a start
    // borrows this byte. It is static because the BIO keeps the pointer after this function
    // returns.
    static const byte cNothing = 0;
    const byte* start = bytes.Start() ? bytes.Start() : &cNothing;
    BIO* bio = BIO_new_mem_buf(start, static_cast<int>(bytes.Length()));
    if (!bio) throw NewBIOFailed();
    return AutoBIO(bio);
}

// The filter digests what the BIO behind it accepts, so it needs one behind it before bytes are
// written, such as the null sink in OpenSSLHash.
AutoBIO NewDigestBIO(const EVP_MD* digest) {
    AutoBIO bio = NewBIO(BIO_f_md());
    if (BIO_set_md(bio, digest) < 1) throw NewDigestBIOFailed();
    return bio;
}

AutoBIO NewReadingBIO(DataReader& reader) { return NewStreamBIO(ReadingMethod(), &reader); }

AutoBIO NewWritingBIO(DataWriter& writer) { return NewStreamBIO(WritingMethod(), &writer); }

AutoBIO NewFileReadBIO(const FileLocation& location) {
    AutoBIO bio = NewBIO(BIO_s_file());
    if (BIO_read_filename(bio, location.FullPathName()) < 1) throw BIO_read_filenameFailed();
    return bio;
}

AutoBIO NewFileWriteBIO(const FileLocation& location) {
    AutoBIO bio = NewBIO(BIO_s_file());
    // The macro passes the name on as void*, which a const pointer cannot become without the cast.
    if (BIO_write_filename(bio, const_cast<char*>(location.FullPathName())) < 1) throw BIO_write_filenameFailed();
    return bio;
}

BIO* operator>>(BIO* bio, Buffer& buffer) {
    // A full buffer would ask BIO_read for 0 bytes, and the resulting 0 would be taken for a
    // failure below.
    if (buffer.Exhausted()) return bio;
    const uint32_t cLargestRead = 1u << 30;  // BIO_read counts in int
    int n = BIO_read(bio, buffer.Current(), static_cast<int>(std::min(buffer.UnusedLength(), cLargestRead)));
    if (n < 1) throw BIOReadFailed();
    buffer.Advance(static_cast<uint32_t>(n));
    return bio;
}

BIO* operator<<(BIO* bio, ConstData bytes) {
    // BIO_write counts in int; larger spans go in pieces.
    const uint32_t cLargestWrite = 1u << 30;
    while (!bytes.IsEmpty()) {
        // A span of 2.5 GiB, for example, takes three calls: 1 GiB, 1 GiB and 0.5 GiB.
        uint32_t n = std::min(bytes.Length(), cLargestWrite);
        if (BIO_write(bio, bytes.Start(), static_cast<int>(n)) < 1) throw BIOWriteFailed();
        bytes = bytes.From(n);
    }
    return bio;
}

void FlushBIO(BIO* bio) {
    if (BIO_flush(bio) < 1) throw FlushBIOFailed();
}
