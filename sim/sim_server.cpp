// The simulator's TLS listener on 127.0.0.1: accepts one client at a time and runs a game session
// with it, then waits for the next.
#include "sim/sim_server.h"

#include "sim/sim_connection.h"
#include "sim/sim_log.h"
#include "sim/sim_tls.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// Clients waiting while another one plays.
constexpr int listen_backlog = 8;
// A client that does not finish the TLS handshake in this time is dropped.
constexpr int handshake_timeout_ms = 10000;
constexpr useconds_t accept_retry_us = 100000;

// A socket listening on the loopback address only; the simulator never talks to anything else.
int open_listener(int port, int* bound_port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log("socket: %s", strerror(errno));
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    socklen_t length = sizeof address;
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0) {
        log("cannot listen on 127.0.0.1 port %d: %s", port, strerror(errno));
        close(fd);
        return -1;
    }
    if (listen(fd, listen_backlog) != 0 || getsockname(fd, (sockaddr*)&address, &length) != 0) {
        log("listen: %s", strerror(errno));
        close(fd);
        return -1;
    }
    *bound_port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int run_server(const server_settings& settings) {
    // A client that vanishes mid-write must not kill the simulator.
    signal(SIGPIPE, SIG_IGN);

    FILE* record = nullptr;
    if (!settings.record_path.empty()) {
        record = fopen(settings.record_path.c_str(), "ab");
        if (!record) {
            log("cannot open record file '%s': %s", settings.record_path.c_str(), strerror(errno));
            return 1;
        }
    }
    SSL_CTX* context = make_server_context();
    if (!context)
        return 1;
    int bound_port = 0;
    int listener = open_listener(settings.port, &bound_port);
    if (listener < 0)
        return 1;
    printf("listening 127.0.0.1 %d\n", bound_port);
    fflush(stdout);
    log("listening on 127.0.0.1 port %d", bound_port);

    for (;;) {
        sockaddr_in peer = {};
        socklen_t length = sizeof peer;
        int fd = accept4(listener, (sockaddr*)&peer, &length, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != ECONNABORTED) {
                log("accept: %s", strerror(errno));
                usleep(accept_retry_us); // e.g. out of descriptors: do not spin
            }
            continue;
        }
        log("connection from 127.0.0.1 port %d", ntohs(peer.sin_port));
        connection link(context, fd, record);
        if (link.handshake(handshake_timeout_ms)) {
            game_session session(link, settings.game);
            session.run();
        }
        link.finish();
        log("connection ended, %llu bytes sent", link.bytes_sent());
    }
}

} // namespace sim
