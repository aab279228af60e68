// http_transport: the byte pipe a download runs over; the downloader asks only for these steps, so
// it does not depend on the socket type that provides them.
#pragma once

#include <cstdint>

class http_transport {
  public:
    virtual ~http_transport() = default;

    // TLS on or off for the next connect. 1 done, 0 refused (only while unconnected).
    virtual int set_tls(bool on) = 0;
    // Connects to an IPv4 address (network byte order) and port within milliseconds.
    // 1 connected, -1 failed.
    virtual int connect(uint32_t address, int port, int milliseconds) = 0;
    // Whether the connection is up: false once it ended (closed by the peer, by close, or lost).
    virtual bool is_connected() = 0;
    // Waits up to milliseconds for the connection to become readable, then reads once: bytes
    // read (> 0), 0 when nothing came in time, -1 when the connection is gone.
    virtual int read(char* buffer, int size, int milliseconds) = 0;
    // Waits up to milliseconds to be writable, then writes once: bytes written (>= 0), -1 when
    // the connection is gone.
    virtual int write(const char* bytes, int length, int milliseconds) = 0;
    // Ends the connection; nothing when it is not up.
    virtual void close() = 0;
    // 0 after an orderly close by the peer, a negative code after any other loss.
    virtual int last_error() const = 0;
};
