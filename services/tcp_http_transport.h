// tcp_http_transport: the downloader's transport over the client's vorn_tcp_socket, and a
// downloader that brings its own.
#pragma once

#include "http/http_transport.h"
#include "http/vorn_http_downloader.h"
#include "net/vorn_tcp_socket.h"

class tcp_http_transport : public http_transport {
  public:
    tcp_http_transport() = default;
    ~tcp_http_transport() override;

    int set_tls(bool on) override;
    int connect(uint32_t address, int port, int milliseconds) override;
    bool is_connected() override;
    int read(char* buffer, int size, int milliseconds) override;
    int write(const char* bytes, int length, int milliseconds) override;
    void close() override;
    int last_error() const override { return socket.get_last_error(); }

    vorn_tcp_socket& tcp_socket() { return socket; }

  private:
    vorn_tcp_socket socket;
};

// What the updater puts on its stack: a downloader and the socket it owns.
struct tcp_http_transport_holder {
    tcp_http_transport transport;
};
class vorn_socket_http_downloader : private tcp_http_transport_holder, public vorn_http_downloader {
  public:
    vorn_socket_http_downloader() : vorn_http_downloader(transport) {}
};
