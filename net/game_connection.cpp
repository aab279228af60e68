// game_connection: connect, greet, read and write on the tick, and report every ending.
#include "net/game_connection.h"

#include <chrono>

#include "net/outgoing_buffer.h"
#include "net/vorn_tcp_socket.h"
#include "util/debug_log.h"
#include "util/string_utils.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

int resolve_ipv4(const char* host, char* out, int out_size) {
    if (!host || !out || out_size < INET_ADDRSTRLEN)
        return 0;
    struct in_addr direct;
    if (inet_pton(AF_INET, host, &direct) == 1)
        return safe_strcpy(out, host, out_size);
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    const struct sockaddr_in* a = (const struct sockaddr_in*)found->ai_addr;
    const char* ok = inet_ntop(AF_INET, &a->sin_addr, out, (socklen_t)out_size);
    freeaddrinfo(found);
    return ok ? 1 : 0;
}

game_connection::game_connection(listener& o, const char* h, int port)
    : owner(o), host(h), default_port(port), sock(new vorn_tcp_socket) {}

game_connection::~game_connection() = default;

bool game_connection::is_open() const {
    return sock->get_descriptor() >= 0;
}

void game_connection::connect(int port, const char* identity) {
    sock->enable_ssl();
    owner.connecting();

    char address[INET_ADDRSTRLEN];
    if (!resolve_ipv4(host, address, sizeof address)) {
        close("Unable to look up address for game server.");
        return;
    }
    if (port <= 0)
        port = default_port;
    port_used = port;
    vorn_log_if(log_warnings, "vorn_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n",
                address, port);

    if (sock->connect_with_timeout(address, port, game_connect_timeout_ms) != 1) {
        sock->close_socket();
        close("Unable to connect to server.");
        return;
    }
    vorn_log_if(log_warnings, "vorn_mw::socket_connect() - socket connect ok.\n");
    game_outgoing.clear();
    append_outgoing_string("_Kestrel ");
    append_outgoing_string(identity ? identity : "");
    append_outgoing_string(" ");
    append_outgoing_string(client_version);
    append_outgoing_string("\n");
    owner.connected();
}

void game_connection::poll(const char* identity) {
    if (!first_poll_done) {
        first_poll_done = true;
        connect(0, identity);
    }
    const bool now_connected = sock->poll_state() == socket_state_connected;

    if (connected_flag && now_connected) {
        char buffer[game_read_chunk];
        int n = 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(game_read_budget_ms);
        for (;;) {
            if ((n = sock->nonblocking_read(buffer, sizeof buffer)) <= 0)
                break;
            owner.received(buffer, n);
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (n < 0) {
            connected_flag = false;
            close(sock->get_last_error() == 0 ? "Connection closed by server."
                                              : "Connection to server lost.");
            return;
        }
        if (game_outgoing.count > 0) {
            int written = sock->nonblocking_write(game_outgoing.data, game_outgoing.count);
            if (written < 0) {
                connected_flag = false;
                close("Connection to server lost.");
                return;
            }
            game_outgoing.consume(written);
        }
    } else if (connected_flag) {
        vorn_log_if(log_errors, "vorn_mw::socket_handler() - abnormal connection failure?\n");
        connected_flag = false;
        close("Connection to server lost.");
    } else if (now_connected) {
        connected_flag = true;
    }
}

void game_connection::close(const char* message) {
    sock->close_socket();
    connected_flag = false;
    game_outgoing.clear();
    owner.closed(message);
}
