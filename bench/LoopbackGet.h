// LoopbackGet: the native peers' HTTP side, shared by the download and
// gather benchmarks: one GET on a plain socket to 127.0.0.1 (HTTP/1.1,
// "Connection: close"), and a reader that skips the response head and hands
// on the body's bytes as they come. Single-threaded; nothing throws.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A connected socket with the GET of path sent; -1 when either fails.
inline int OpenLoopbackGet(uint16_t port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Keeps the head until its blank line; then each call leaves in data and
// length the body bytes of what was read, and answers false while they are
// still head.
class ResponseBody {
public:
    template <typename Byte>
    bool Take(Byte*& data, size_t& length) {
        if (m_inBody) return true;
        m_head.append(reinterpret_cast<const char*>(data), length);
        const size_t end = m_head.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        m_inBody = true;
        const size_t used = length - (m_head.size() - end - 4);
        data += used;
        length -= used;
        return true;
    }

private:
    std::string m_head;
    bool m_inBody = false;
};
