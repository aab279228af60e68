// One client connection of the simulator: the TLS handshake, line reading with time-outs, the
// record of received lines, writing, and a graceful close.
#pragma once

#include <cstdio>
#include <openssl/ssl.h>
#include <string>

namespace sim {

class connection {
  public:
    // Takes the accepted descriptor. record (may be null) receives every complete line read.
    connection(SSL_CTX* context, int descriptor, FILE* record);
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Runs the server side of the TLS handshake, for at most timeout_ms.
    bool handshake(int timeout_ms);

    // Writes all bytes. False (and the connection counts as closed) when the client is gone or
    // stops reading for longer than the stall limit.
    bool send(const std::string& bytes);

    enum read_result { line_read, timed_out, closed };
    // The next line from the client without its '\n' (a trailing '\r' is kept; callers strip
    // it). timeout_ms < 0 waits for ever.
    read_result read_line(std::string* line, int timeout_ms);

    // TLS close_notify, then the TCP close after the client's unread bytes are drained, so the
    // client sees an orderly end of the stream rather than a reset.
    void finish();

    bool is_open() const { return open; }
    unsigned long long bytes_sent() const { return sent; }

  private:
    bool wait_for(short events, int timeout_ms);
    bool take_line(std::string* line);

    SSL* ssl;
    int descriptor;
    FILE* record;
    bool open;
    std::string input;
    unsigned long long sent = 0;
};

} // namespace sim
