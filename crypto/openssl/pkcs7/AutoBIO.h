// Owners of OpenSSL BIOs: AutoBIO holds one BIO, AutoBIODeque a chain of
// BIOs by its first one; each frees what it holds when it goes away. Owners
// move: the source of a move is left empty. The wrappers below throw their
// own failure class (OpenSSLError.h) and free what they made before the
// exception leaves. An owner is used by one thread at a time.
//
// The reading and writing BIOs over the system's DataReader and DataWriter
// use two BIO methods of the source/sink type ("data reader", "data
// writer"). OpenSSL 3 keeps BIO_METHOD opaque, so the methods are built once
// per process through BIO_meth_new and kept until exit. Their callbacks turn
// every exception of the reader or writer into a failed read or write (-1) or
// a refused control (0): no exception passes through OpenSSL's code, which
// then reports the failure to its own caller.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "foundation/bytes/ConstData.h"

class DataReader;
class DataWriter;
class FileLocation;

class AutoBIO {
public:
    AutoBIO() : m_bio(nullptr) {}
    explicit AutoBIO(BIO* bio) : m_bio(bio) {}
    AutoBIO(AutoBIO&& other) noexcept : m_bio(other.Release()) {}
    AutoBIO& operator=(AutoBIO&& other) noexcept;
    AutoBIO(const AutoBIO&) = delete;
    AutoBIO& operator=(const AutoBIO&) = delete;
    ~AutoBIO() { DisposeBIO(m_bio); }

    operator BIO*() const { return m_bio; }  // NOLINT: for OpenSSL calls
    BIO* Get() const { return m_bio; }
    // Gives the BIO up without freeing it.
    BIO* Release();

    // Frees the BIO alone (BIO_free); nothing for null.
    static void DisposeBIO(BIO* bio);

private:
    BIO* m_bio;
};

class AutoBIODeque {
public:
    AutoBIODeque() : m_first(nullptr) {}
    explicit AutoBIODeque(AutoBIO first) : m_first(first.Release()) {}
    AutoBIODeque(AutoBIODeque&& other) noexcept : m_first(other.m_first) { other.m_first = nullptr; }
    AutoBIODeque& operator=(AutoBIODeque&& other) noexcept;
    AutoBIODeque(const AutoBIODeque&) = delete;
    AutoBIODeque& operator=(const AutoBIODeque&) = delete;
    ~AutoBIODeque() { DisposeBIODeque(m_first); }

    operator BIO*() const { return m_first; }  // NOLINT: for OpenSSL calls
    BIO* First() const { return m_first; }
    bool IsEmpty() const { return m_first == nullptr; }

    // Appends a BIO (not null) behind the last one of the chain and takes it
    // over; an empty deque takes it as its first BIO.
    void PushBack(AutoBIO bio);
    // Detaches the first BIO and returns it alone; the deque keeps the rest.
    // The deque must not be empty.
    AutoBIO PopFront();

    // Pops every BIO off the chain from the first on and frees it.
    static void DisposeBIODeque(BIO* first);

private:
    BIO* m_first;
};

// BIO_new with the method. Throws NewBIOFailed.
AutoBIO NewBIO(const BIO_METHOD* method);
// A read-only memory BIO over the caller's bytes, which must outlive it.
// Throws NewBIOFailed.
AutoBIO NewBIO(ConstData bytes);
// A message-digest filter BIO for the digest. Throws NewBIOFailed, and
// NewDigestBIOFailed when the digest cannot be set (none given, say).
AutoBIO NewDigestBIO(const EVP_MD* digest);

// A BIO that reads from the reader, which it does not own and which must
// outlive it: a read gives what the reader places (0 once it is finished);
// the end-of-file control answers 1 once it is finished, pending 1 while it
// is not. Throws NewBIOFailed.
AutoBIO NewReadingBIO(DataReader& reader);
// A BIO that writes to the writer, which it does not own and which must
// outlive it; the flush control answers 1 and does nothing. Throws
// NewBIOFailed.
AutoBIO NewWritingBIO(DataWriter& writer);
// A file BIO reading the file at the location. Throws NewBIOFailed, and
// BIO_read_filenameFailed when the file cannot be opened (nothing is left
// open).
AutoBIO NewFileReadBIO(const FileLocation& location);
// A file BIO writing the file at the location, which is created or
// truncated. Throws NewBIOFailed, and BIO_write_filenameFailed.
AutoBIO NewFileWriteBIO(const FileLocation& location);

// One BIO_read into the buffer's room (nothing when it has none), advancing
// the buffer past the bytes read. Throws BIOReadFailed when BIO_read gives
// less than 1, the end of the data included.
BIO* operator>>(BIO* bio, Buffer& buffer);
// Writes all the bytes into the BIO; nothing for empty data. Throws
// BIOWriteFailed.
BIO* operator<<(BIO* bio, ConstData bytes);
// Throws FlushBIOFailed.
void FlushBIO(BIO* bio);
