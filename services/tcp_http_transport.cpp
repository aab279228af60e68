// The downloader's transport over vorn_tcp_socket.
#include "services/tcp_http_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>

tcp_http_transport::~tcp_http_transport() {
    close();
}

// Passes the socket's enable or disable result through unchanged.
int tcp_http_transport::set_tls(bool on) {
    return on ? socket.enable_ssl() : socket.disable_ssl();
}

// The address goes straight into s_addr, so it is taken as already in network byte order; it
// becomes dotted text because the socket connects by name. Any result but 1, or a failed
// conversion, becomes -1.
int tcp_http_transport::connect(uint32_t address, int port, int milliseconds) {
    in_addr in;
    in.s_addr = address;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &in, text, sizeof text))
        return -1;
    return socket.connect_with_timeout(text, port, milliseconds) == 1 ? 1 : -1;
}

bool tcp_http_transport::is_connected() {
    return (socket.get_state() & socket_state_connected) != 0;
}

int tcp_http_transport::read(char* buffer, int size, int milliseconds) {
    return socket.read_with_timeout(buffer, size, milliseconds);
}

int tcp_http_transport::write(const char* bytes, int length, int milliseconds) {
    return socket.write_with_timeout(bytes, length, milliseconds);
}

// The destructor calls this too, so it may run after an earlier close; the test skips close_socket
// when the socket holds nothing.
void tcp_http_transport::close() {
    if (socket.get_descriptor() >= 0 || socket.get_state() != socket_state_unconnected)
        socket.close_socket();
}
