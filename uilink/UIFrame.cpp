/*
 * Moves UI messages over a descriptor as frames: a four-byte length, highest byte first, then that
 * many bytes of UTF-8 text. ReadAll and WriteAll repeat the call until the whole count has passed,
 * since a pipe may take or give less at a time. Their failures become an IOChannelError whose
 * status tells whether the length or the body failed.
 */
#include "uilink/UIFrame.h"

#include <cerrno>
#include <utility>

#include "foundation/containers/SizedAutoArray.h"
#include "uilink/IOChannelError.h"
#include "uilink/UIChannelCalls.h"

namespace {

constexpr uint32_t cLengthBytes = 4;

// Fills [begin, begin + count) from fd; false at end of file or on a read
// error, with error set to errno (0 at end of file).
bool ReadAll(int fd, unsigned char* begin, size_t count, int& error) {
    const UIChannelCalls& calls = UIChannelCalls::The();
    while (count > 0) {
        const ssize_t got = calls.Read(fd, begin, count);
        // An interrupted call moved no bytes, so it is repeated as it was. This test must come
        // before the next one, which takes every negative result as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            return false;
        }
        begin += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

// Writes all of [begin, begin + count) to fd; false on a write error, with
// error set to errno (0 for a write that took nothing).
bool WriteAll(int fd, const unsigned char* begin, size_t count, int& error) {
    const UIChannelCalls& calls = UIChannelCalls::The();
    while (count > 0) {
        const ssize_t put = calls.Write(fd, begin, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : 0;
            return false;
        }
        begin += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

void ReadUIFrame(int fd, uint32_t channelId, UIMessage& message) {
    unsigned char field[cLengthBytes];
    int error = 0;
    if (!ReadAll(fd, field, cLengthBytes, error)) {
        throw IOChannelError(IOChannelStatus::cLengthReadFailed, static_cast<uint32_t>(error));
    }
    // The bytes 0, 0, 1, 2 give 256 + 2 = 258. The casts come before the shifts because a byte
    // would otherwise be shifted as a signed int.
    const uint32_t length = static_cast<uint32_t>(field[0]) << 24 | static_cast<uint32_t>(field[1]) << 16 |
                            static_cast<uint32_t>(field[2]) << 8 | static_cast<uint32_t>(field[3]);
    // Tested before the allocation, so the received length cannot ask for a buffer above the
    // limit. The body stays unread, so fd no longer stands at the start of a frame.
    if (length > cMaxUIFrameLength) throw IOChannelError(IOChannelStatus::cFrameTooLong, 0);
    AutoUString<UTF8> text;
    if (length > 0) {
        // One unit more than the body, for the closing 0 that the text's length leaves out.
        SizedAutoArray<UTF8::Unit> buffer = CreateArray<UTF8::Unit>(length + 1);
        if (!ReadAll(fd, buffer.Begin(), length, error)) {
            throw IOChannelError(IOChannelStatus::cBodyReadFailed, static_cast<uint32_t>(error));
        }
        buffer.Begin()[length] = 0;
        UTF8::Unit* owned = buffer.Release();
        text = AutoUString<UTF8>(owned, owned + length);
    }
    // The message is changed only once the whole frame is in; after a throw it is as the caller
    // passed it.
    message.channelId = channelId;
    message.length = length;
    message.text = std::move(text);
}

void WriteUIFrame(int fd, UIMessage& message) {
    // Taken out first, so the message has given up its text whether the write succeeds or throws.
    const AutoUString<UTF8> text = std::move(message.text);
    message.length = 0;
    // An empty text sends nothing at all, not a frame of length 0, though ReadUIFrame would accept
    // one.
    if (text.IsNull() || text.Length() == 0) return;
    const uint32_t length = text.Length();
    const unsigned char field[cLengthBytes] = {static_cast<unsigned char>(length >> 24),
                                               static_cast<unsigned char>(length >> 16),
                                               static_cast<unsigned char>(length >> 8),
                                               static_cast<unsigned char>(length)};
    int error = 0;
    if (!WriteAll(fd, field, cLengthBytes, error)) {
        throw IOChannelError(IOChannelStatus::cLengthWriteFailed, static_cast<uint32_t>(error));
    }
    if (!WriteAll(fd, text.Begin(), length, error)) {
        throw IOChannelError(IOChannelStatus::cBodyWriteFailed, static_cast<uint32_t>(error));
    }
}
