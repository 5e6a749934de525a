// The owner of one open file descriptor: it closes the descriptor when it
// goes, so that a function holding one never closes by hand on each of its
// exits. Moved, never copied; one thread at a time. Closing goes through
// RETRY_close (the FileSystemCalls seam), so tests can watch and fail it.
#pragma once

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over fd; a negative number means "nothing held".
    explicit FileDescriptor(int fd) : m_fd(fd < 0 ? -1 : fd) {}
    // Closes a held descriptor; a failing close cannot be reported here.
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it; -1 when nothing is held.
    int Release();
    // Closes the held descriptor now and holds nothing afterwards, whatever
    // close says. 0, or -1 with errno from close; nothing held: 0.
    int Close();
    // Closes a held descriptor (its result ignored), then holds fd.
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};
