// The sound pack web service: one connection at a time, one GET per connection, files from the
// site directory below /soundpack/ and nothing else.
#include "sim/sim_sound_service.h"

#include "sim/sim_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

// A request head longer than this is not a client of ours.
constexpr size_t max_request_head = 8192;
// A client that sends nothing for this long is dropped, so a stuck one cannot block the rest.
constexpr int receive_timeout_s = 5;
// Connections the kernel queues while the single serving thread is still answering an earlier
// client.
constexpr int listen_backlog = 16;
// Every servable path must begin with this; servable checks only what follows it, while the file
// opened is root plus the whole decoded path, e.g. root + "/soundpack/rain.ogg".
constexpr const char* served_prefix = "/soundpack/";

// Value of one hexadecimal digit in either case, or -1 for any other byte, which requested_path
// takes to mean the % is not an escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of "GET /path HTTP/1.x", percent-decoded; "" when the head is not such a request.
std::string requested_path(const std::string& head) {
    if (head.rfind("GET ", 0) != 0)
        return "";
    // The path runs from index 4 to the first space after it, and exactly " HTTP/1.1" or "
    // HTTP/1.0" must follow; in "GET /soundpack/a.ogg HTTP/1.1" end is 20.
    const size_t end = head.find(' ', 4);
    if (end == std::string::npos ||
        (head.compare(end, 9, " HTTP/1.1") != 0 && head.compare(end, 9, " HTTP/1.0") != 0))
        return "";
    std::string path;
    for (size_t i = 4; i < end; i++) {
        // A % followed by two hex digits becomes one byte and both digits are skipped; any other %
        // is kept, so "%41" gives "A" and "%zz" stays "%zz". Decoding comes before servable, so an
        // encoded ".." or control byte is still caught there.
        if (head[i] == '%' && i + 2 < end && hex_value(head[i + 1]) >= 0 &&
            hex_value(head[i + 2]) >= 0) {
            path += (char)(hex_value(head[i + 1]) * 16 + hex_value(head[i + 2]));
            i += 2;
        } else {
            path += head[i];
        }
    }
    return path;
}

// Only names inside the site: no "." or ".." component, no empty one, no control byte.
bool servable(const std::string& path) {
    if (path.rfind(served_prefix, 0) != 0)
        return false;
    // A bare "/soundpack/" and any backslash fail here; a doubled or trailing slash later yields
    // an empty component, which fails too.
    const std::string rest = path.substr(strlen(served_prefix));
    if (rest.empty() || rest.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find('/', start);
        // With no further slash, end is npos and substr takes the rest of the string as the last
        // component.
        const std::string part = rest.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (unsigned char c : part)
            if (c < 32 || c == 127)
                return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Loops over partial sends until every byte is out; EINTR is retried, while an error or a
// zero-byte send gives false. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool send_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= (size_t)n;
    }
    return true;
}

void answer(int client, const std::string& root) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line ending the head or until the head reaches max_request_head; the
    // size is checked only before each 4096-byte read, so the head can end somewhat past the
    // limit. A closed connection, an error or the receive timeout set in serve ends the request
    // with no reply.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < max_request_head) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, (size_t)n);
    }
    const std::string path = requested_path(head);
    int file = -1;
    struct stat info;
    if (servable(path)) {
        // O_NOFOLLOW makes open fail when the last component is a symlink, and the fstat check
        // turns a directory or other non-regular file into a 404 as well.
        file = open((root + path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (file >= 0 && (fstat(file, &info) != 0 || !S_ISREG(info.st_mode))) {
            close(file);
            file = -1;
        }
    }
    if (file < 0) {
        static const char not_found[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                        "Connection: close\r\n\r\n";
        // sizeof counts the closing NUL of the literal, hence the minus one.
        send_all(client, not_found, sizeof not_found - 1);
        log("sound service: GET %s 404", printable(path).c_str());
        return;
    }
    // The length comes from fstat on the open descriptor, the same file that is then streamed.
    const std::string response_head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        "Content-Length: " +
        std::to_string((long long)info.st_size) + "\r\nConnection: close\r\n\r\n";
    bool ok = send_all(client, response_head.data(), response_head.size());
    long long sent = 0;
    // Streams the file in buffer-sized chunks until end of file, a read error or a failed send;
    // sent counts only chunks that went out whole, so the log shows less than the file size when
    // the client stops reading.
    while (ok) {
        const ssize_t n = read(file, buffer, sizeof buffer);
        if (n <= 0)
            break;
        ok = send_all(client, buffer, (size_t)n);
        sent += ok ? n : 0;
    }
    close(file);
    log("sound service: GET %s 200 %lld bytes", printable(path).c_str(), sent);
}

// Runs on the detached thread for the life of the process, one client at a time; root is taken by
// value so the thread holds its own string.
void serve(int listener, std::string root) {
    for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EINTR && errno != ECONNABORTED)
                usleep(100000);
            continue;
        }
        // Both timeouts bound how long one client can hold this single thread, whether it stops
        // sending or stops reading.
        timeval timeout = {receive_timeout_s, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        answer(client, root);
        // Ends the sending side before close, so the client sees the end of the response stream.
        shutdown(client, SHUT_WR);
        close(client);
    }
}

} // namespace

// Binds to the loopback address only; with port 0, getsockname reads back the port the kernel
// chose, and that is what the caller gets. The listening descriptor passes to the thread and stays
// open until the process exits.
int start_sound_service(int port, const std::string& root) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    socklen_t length = sizeof address;
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0 || listen(fd, listen_backlog) != 0 ||
        getsockname(fd, (sockaddr*)&address, &length) != 0) {
        log("sound service: cannot listen on 127.0.0.1 port %d: %s", port, strerror(errno));
        close(fd);
        return -1;
    }
    const int bound = ntohs(address.sin_port);
    log("sound service: serving %s on 127.0.0.1 port %d", root.c_str(), bound);
    std::thread(serve, fd, root).detach();
    return bound;
}

} // namespace sim
