// Byte spans and cursors: ConstData (read-only span), Data (writable span),
// ConstBuffer (reading cursor) and Buffer (writing cursor). None of them owns
// memory; they are two or three pointers passed by value. Copying plain bytes
// never throws (the excess is dropped and the returned rest tells what was
// done); single bytes and fixed-width fields that do not fit throw.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/errors/DebuggableException.h"

using byte = unsigned char;

ZIV_EXCEPTION_CLASS(ConstDataTooSmall, DebuggableException);
ZIV_EXCEPTION_CLASS(DataTooSmall, DebuggableException);
ZIV_EXCEPTION_CLASS(DataOverflow, DebuggableException);

class Data;

class ConstData {
public:
    ConstData() : m_start(nullptr), m_end(nullptr) {}
    ConstData(const byte* start, const byte* end) : m_start(start), m_end(end) {}
    ConstData(const byte* start, uint32_t length) : m_start(start), m_end(start + length) {}
    ConstData(const void* start, uint32_t length)
        : m_start(static_cast<const byte*>(start)), m_end(static_cast<const byte*>(start) + length) {}
    // The bytes of a NUL-terminated text, without the NUL; null gives the empty span.
    ConstData(const char* text)  // NOLINT: implicit on purpose, texts are spans everywhere
        : m_start(reinterpret_cast<const byte*>(text)),
          m_end(text ? reinterpret_cast<const byte*>(text) + std::strlen(text) : nullptr) {}
    ConstData(const std::string& text)  // NOLINT: implicit on purpose
        : m_start(reinterpret_cast<const byte*>(text.data())),
          m_end(reinterpret_cast<const byte*>(text.data()) + text.size()) {}

    const byte* Start() const { return m_start; }
    const byte* End() const { return m_end; }
    const char* Chars() const { return reinterpret_cast<const char*>(m_start); }
    uint32_t Length() const { return static_cast<uint32_t>(m_end - m_start); }
    bool IsEmpty() const { return m_end == m_start; }
    byte operator[](uint32_t i) const { return m_start[i]; }

    // The sub-span [s, e); requires s <= e <= Length().
    ConstData Sub(uint32_t s, uint32_t e) const { return ConstData(m_start + s, m_start + e); }
    ConstData From(uint32_t s) const { return ConstData(m_start + s, m_end); }

    // Copies min(Length(), out.Length()) bytes into the front of out and
    // returns the part of this span that was not copied.
    ConstData operator>>(Data out) const;

    bool StartsWith(ConstData prefix) const;
    bool EndsWith(ConstData suffix) const;
    // An empty needle is contained in every span, the empty span included.
    bool Contains(ConstData needle) const;

private:
    const byte* m_start;
    const byte* m_end;
};

class Data {
public:
    Data() : m_start(nullptr), m_end(nullptr) {}
    Data(byte* start, byte* end) : m_start(start), m_end(end) {}
    Data(byte* start, uint32_t length) : m_start(start), m_end(start + length) {}
    Data(void* start, uint32_t length)
        : m_start(static_cast<byte*>(start)), m_end(static_cast<byte*>(start) + length) {}

    operator ConstData() const { return ConstData(m_start, m_end); }  // NOLINT

    byte* Start() const { return m_start; }
    byte* End() const { return m_end; }
    uint32_t Length() const { return static_cast<uint32_t>(m_end - m_start); }
    bool IsEmpty() const { return m_end == m_start; }

    // Throws DataOverflow for an index at or past the end.
    byte& operator[](uint32_t i) const {
        if (i >= Length()) throw DataOverflow();
        return m_start[i];
    }

    Data Sub(uint32_t s, uint32_t e) const { return Data(m_start + s, m_start + e); }
    Data From(uint32_t s) const { return Data(m_start + s, m_end); }

    // Copies min(in.Length(), Length()) bytes of in to the front of this span
    // and returns the unwritten rest; the excess input is dropped. Correct for
    // overlapping spans in both directions.
    Data operator<<(ConstData in) const;

private:
    byte* m_start;
    byte* m_end;
};

// Reading cursor: [Start, Current) was read, [Current, End) is still to read.
class ConstBuffer {
public:
    ConstBuffer() : m_current(nullptr), m_end(nullptr), m_start(nullptr) {}
    explicit ConstBuffer(ConstData data) : m_current(data.Start()), m_end(data.End()), m_start(data.Start()) {}

    const byte* Current() const { return m_current; }
    const byte* End() const { return m_end; }
    const byte* Start() const { return m_start; }
    ConstData Unread() const { return ConstData(m_current, m_end); }
    ConstData Read() const { return ConstData(m_start, m_current); }
    uint32_t UnreadLength() const { return static_cast<uint32_t>(m_end - m_current); }
    bool Exhausted() const { return m_current == m_end; }

    // Moves the cursor by count bytes (count at most UnreadLength()).
    void Advance(uint32_t count) { m_current += count; }
    void SetCurrent(const byte* current) { m_current = current; }
    // Throws ConstDataTooSmall when exhausted.
    byte ReadByte() {
        if (m_current == m_end) throw ConstDataTooSmall();
        return *m_current++;
    }

private:
    const byte* m_current;
    const byte* m_end;
    const byte* m_start;
};

// Writing cursor: [Start, Current) was written, [Current, End) is free.
class Buffer {
public:
    Buffer() : m_current(nullptr), m_end(nullptr), m_start(nullptr) {}
    explicit Buffer(Data data) : m_current(data.Start()), m_end(data.End()), m_start(data.Start()) {}

    byte* Current() const { return m_current; }
    byte* End() const { return m_end; }
    byte* Start() const { return m_start; }
    ConstData Used() const { return ConstData(m_start, m_current); }
    uint32_t UsedLength() const { return static_cast<uint32_t>(m_current - m_start); }
    Data Unused() const { return Data(m_current, m_end); }
    uint32_t UnusedLength() const { return static_cast<uint32_t>(m_end - m_current); }
    bool Exhausted() const { return m_current == m_end; }

    void Advance(uint32_t count) { m_current += count; }
    void SetCurrent(byte* current) { m_current = current; }
    // Back to the start: the buffer can be filled again.
    void Rewind() { m_current = m_start; }

    // One byte; throws DataOverflow when the buffer is exhausted.
    Buffer& operator<<(byte value) {
        if (m_current == m_end) throw DataOverflow();
        *m_current++ = value;
        return *this;
    }
    // Plain bytes: as many as fit, the rest dropped.
    Buffer& operator<<(ConstData in) {
        Data rest = Unused() << in;
        m_current += UnusedLength() - rest.Length();
        return *this;
    }

private:
    byte* m_current;
    byte* m_end;
    byte* m_start;
};

// Moves min(in's unread length, out's free room) bytes; afterwards at least
// one of the two cursors is exhausted.
Buffer& operator<<(Buffer& out, ConstBuffer& in);

bool operator==(ConstData a, ConstData b);
inline bool operator!=(ConstData a, ConstData b) { return !(a == b); }
// Unsigned byte order; a proper prefix sorts first.
bool operator<(ConstData a, ConstData b);
bool operator<=(ConstData a, ConstData b);
inline bool operator>(ConstData a, ConstData b) { return b < a; }
inline bool operator>=(ConstData a, ConstData b) { return b <= a; }

// The byte difference a[i] - b[i] at the first mismatch; else -1, 0 or 1 by length.
int32_t Compare(ConstData a, ConstData b);
// The same, run from the last byte of each span towards the first.
int32_t CompareReversed(ConstData a, ConstData b);

// A standard string of the bytes; a span with a null start gives "".
std::string MakeString(ConstData data);
