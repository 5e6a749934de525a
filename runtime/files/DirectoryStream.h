// The owner of one open directory stream (a DIR* of opendir): closed when the
// owner goes, so that a listing that stops early still closes it. Moved,
// never copied; one thread at a time.
#pragma once

#include <dirent.h>

class DirectoryStream {
public:
    DirectoryStream() = default;
    // Opens the directory; IsOpen() tells whether that worked (errno says why not).
    explicit DirectoryStream(const char* path) : m_stream(::opendir(path)) {}
    ~DirectoryStream() { Reset(); }
    DirectoryStream(DirectoryStream&& other) noexcept : m_stream(other.m_stream) { other.m_stream = nullptr; }
    DirectoryStream& operator=(DirectoryStream&& other) noexcept {
        if (this != &other) {
            Reset();
            m_stream = other.m_stream;
            other.m_stream = nullptr;
        }
        return *this;
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    bool IsOpen() const { return m_stream != nullptr; }
    DIR* Get() const { return m_stream; }
    // The next entry, or null at the end (and on a read error); the entry
    // stays valid until the next call.
    const struct dirent* Next() { return m_stream ? ::readdir(m_stream) : nullptr; }
    // Closes the stream (closedir's result ignored: the stream is gone either way).
    void Reset() {
        if (m_stream) ::closedir(m_stream);
        m_stream = nullptr;
    }

private:
    DIR* m_stream = nullptr;
};
