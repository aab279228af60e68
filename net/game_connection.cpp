// game_connection: connect, greet, read and write on the tick, and report every ending.
#include "net/game_connection.h"

#include "config/config_directory.h"
#include "net/outgoing_buffer.h"
#include "net/server_keys.h"
#include "net/vorn_network_socket.h"
#include "net/vorn_tcp_socket.h"
#include "util/debug_log.h"
#include "util/string_utils.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

// Returns 0 on a null argument or on a buffer shorter than INET_ADDRSTRLEN, so that any dotted
// IPv4 text the later steps write always fits in out.
int resolve_ipv4(const char* host, char* out, int out_size) {
    if (!host || !out || out_size < INET_ADDRSTRLEN)
        return 0;
    // A host that already parses as a dotted quad is copied as it is, and no lookup is made.
    struct in_addr direct;
    if (inet_pton(AF_INET, host, &direct) == 1)
        return safe_strcpy(out, host, out_size);
    // The hints ask only for IPv4 stream addresses. The cast of ai_addr to sockaddr_in below
    // relies on that family.
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    // Only the first address found is used. freeaddrinfo comes after inet_ntop because a points
    // into the list it frees.
    const struct sockaddr_in* a = (const struct sockaddr_in*)found->ai_addr;
    const char* ok = inet_ntop(AF_INET, &a->sin_addr, out, (socklen_t)out_size);
    freeaddrinfo(found);
    return ok ? 1 : 0;
}

// A host name looked up off the GUI thread: the thread fills address and sets done; the
// connection polls done on its tick. The thread keeps its own reference, so a connection that
// gives up (or goes away) meanwhile leaves it to finish on its own.
struct game_connection::lookup {
    // The host is copied into the job, so the thread never reads the connection's own host
    // pointer.
    std::string host;
    char address[INET_ADDRSTRLEN] = {0};
    bool found = false;
    // The thread writes address and found before it stores done with release. The acquire load in
    // advance_connect then sees both once done reads true.
    std::atomic<bool> done{false};
};

// Keepalive is set here, once, on the socket object the connection keeps for its whole life.
game_connection::game_connection(listener& o, const char* h, int port)
    : owner(o), host(h), default_port(port), sock(new vorn_tcp_socket) {
    sock->set_keepalive(game_keepalive_idle_s, game_keepalive_interval_s, game_keepalive_probes);
}

game_connection::~game_connection() = default;

bool game_connection::is_open() const {
    // A lookup under way counts as open, though no descriptor exists yet.
    return step == connect_step::resolving || sock->get_descriptor() >= 0;
}

// The checks run in order. Take a connection that is up, with no bytes read last tick and 100
// bytes queued behind a blocked write: it gets false, and the loop sleeps on watch_descriptor
// until the socket is writable.
bool game_connection::poll_has_work() const {
    if (!first_poll_done || step != connect_step::idle)
        return true;
    if (sock->get_descriptor() < 0)
        return false;
    // Before connected_flag is set, a socket that already reports connected means the next poll
    // has work: it sets the flag.
    if (!connected_flag)
        return sock->get_state() == socket_state_connected;
    return read_bytes || (game_outgoing.count > 0 && !write_blocked);
}

int game_connection::watch_descriptor() const {
    // While a connect is in progress this is -1, because poll_has_work returns true then and the
    // loop keeps polling.
    return step == connect_step::idle && connected_flag ? sock->get_descriptor() : -1;
}

bool game_connection::wants_write() const {
    return game_outgoing.count > 0;
}

void game_connection::connect(int port, const char* identity) {
    // A connect asked for before the first tick takes the place of the first tick's own.
    first_poll_done = true;
    // A connect that is in progress or open is torn down. Dropping pending_lookup leaves a running
    // lookup thread to finish alone, and its answer is never read.
    if (step != connect_step::idle || sock->get_descriptor() >= 0)
        sock->close_socket();
    pending_lookup.reset();
    step = connect_step::idle;

    // TLS and the server name are set on every connect. The name is always the host as given, even
    // when a looked-up address is dialed.
    sock->enable_ssl();
    sock->set_server_name(host);
    owner.connecting();
    // A port of 0 or less means the default. For example, the first poll's connect(0, ...) dials
    // default_port.
    if (port <= 0)
        port = default_port;
    port_used = port;
    // A null identity becomes an empty string. The identity is kept until finish_connect writes it
    // into the greeting.
    greeting_identity = identity ? identity : "";

    struct in_addr direct;
    if (inet_pton(AF_INET, host, &direct) == 1) {
        start_tcp(host);
        return;
    }
    auto job = std::make_shared<lookup>();
    job->host = host;
    pending_lookup = job;
    step = connect_step::resolving;
    // The lambda holds its own shared_ptr to job, so the job outlives a reset of pending_lookup.
    // Nothing joins the thread; its result is read only through done.
    std::thread([job] {
        job->found = resolve_ipv4(job->host.c_str(), job->address, sizeof job->address) == 1;
        job->done.store(true, std::memory_order_release);
    }).detach();
}

void game_connection::start_tcp(const char* address) {
    vorn_log_if(log_warnings, "vorn_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n",
                address, port_used);
    step = connect_step::connecting;
    handshake_started = false;
    // This deadline covers only the TCP connect. The handshake gets its own deadline when
    // advance_connect first sees it.
    tcp_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(game_connect_timeout_ms);
    if (sock->start_nonblocking_connect(address, port_used) < 0) {
        fail_connect("Unable to connect to server.");
        return;
    }
    // The connect is advanced once at once, so a connect that completes immediately is finished
    // without waiting a tick.
    advance_connect();
}

void game_connection::fail_connect(const char* message, int error, close_reason why) {
    step = connect_step::idle;
    pending_lookup.reset();
    if (sock->get_descriptor() >= 0)
        sock->close_socket();
    // The error is recorded after the socket is closed and before the listener is told, so the
    // listener can read it through socket().
    if (error != 0)
        sock->set_last_error(error);
    close(message, why);
}

// One step of a pending connect: the lookup's answer, the TCP connect, the handshake.
void game_connection::advance_connect() {
    // now is taken once, so both deadlines are judged against the same instant.
    const auto now = std::chrono::steady_clock::now();
    if (step == connect_step::resolving) {
        // No answer yet: the next tick looks again. The lookup itself has no deadline here.
        if (!pending_lookup->done.load(std::memory_order_acquire))
            return;
        // Moving the pointer out empties pending_lookup, so no later tick reads this job again.
        const std::shared_ptr<lookup> job = std::move(pending_lookup);
        if (!job->found) {
            fail_connect("Unable to look up address for game server.");
            return;
        }
        start_tcp(job->address);
        return;
    }
    if (step != connect_step::connecting)
        return;
    const int state = sock->poll_state();
    if (state == socket_state_connected) {
        finish_connect();
        return;
    }
    if (state == socket_state_unconnected) {
        fail_connect("Unable to connect to server.");
        return;
    }
    // The handshake deadline starts on the first tick that sees the handshake, not at the moment
    // the TCP connect completed.
    if (state == socket_state_tls_handshake && !handshake_started) {
        handshake_started = true;
        handshake_deadline = now + std::chrono::milliseconds(sock->tls_handshake_timeout());
    }
    // Example: a TCP connect started at t=0 and still pending at 5000 ms is late and fails with
    // socket_timeout. Once the socket is in the handshake, only the handshake deadline counts,
    // even past tcp_deadline.
    const bool late =
        state == socket_state_tls_handshake ? now >= handshake_deadline : now >= tcp_deadline;
    if (late) {
        vorn_log_if(log_warnings, "vorn_mw::socket_connect() - %s took too long.\n",
                    state == socket_state_tls_handshake ? "TLS handshake" : "connect");
        fail_connect("Unable to connect to server.", socket_timeout);
    }
}

std::string game_connection::key_path() const {
    if (!key_file.empty())
        return key_file;
    const char* directory = vorn_client_config_directory();
    // An empty string means there is no file to keep keys in.
    return directory && *directory ? std::string(directory) + "/server_keys" : std::string();
}

bool game_connection::key_is_trusted() {
    const vorn_tcp_socket::peer_identity id = sock->peer_identity_of_server();
    if (id.verified)
        return true; // a properly issued certificate for this name needs no pin
    // Keys are stored per host and port, so one host on two ports has two separate entries.
    const std::string server = std::string(host) + ":" + std::to_string(port_used);
    if (id.key_fingerprint.empty()) {
        vorn_log_if(log_errors, "game_connection - %s showed no key.\n", server.c_str());
        return false;
    }
    const std::string path = key_path();
    if (path.empty()) {
        vorn_log_if(log_errors,
                    "game_connection - no configuration directory to keep the key of "
                    "%s in.\n",
                    server.c_str());
        return true;
    }
    const server_key_store store(path);
    const std::string trusted = store.find(server);
    if (trusted.empty()) {
        vorn_log_if(log_warnings, "game_connection - trusting the key of %s from now on: %s.\n",
                    server.c_str(), id.key_fingerprint.c_str());
        store.trust(server, id.key_fingerprint);
        return true;
    }
    if (trusted == id.key_fingerprint)
        return true;
    // The refused key is kept for trust_refused_key. Nothing is stored, and the caller ends the
    // connect.
    refused_server = server;
    refused_key = id.key_fingerprint;
    vorn_log_if(log_errors, "game_connection - %s showed key %s, trusted is %s; refused.\n",
                server.c_str(), id.key_fingerprint.c_str(), trusted.c_str());
    return false;
}

std::string game_connection::trust_refused_key() {
    if (refused_server.empty())
        return "\nNo game server key is waiting to be trusted.\n";
    const server_key_store store(key_path());
    // The refused key is written over the trusted one. The pending refusal is cleared only after a
    // successful save, so a failed save can be retried with the same command.
    if (!store.trust(refused_server, refused_key))
        return "\nThe new key could not be saved; it is not trusted.\n";
    const std::string message = "\nThe new key of the game server " + refused_server +
                                " is trusted from now on.\nType 'connect' to connect again.\n";
    refused_server.clear();
    refused_key.clear();
    return message;
}

void game_connection::finish_connect() {
    // step goes idle first, so the fail_connect or close below finds no connect in progress.
    step = connect_step::idle;
    if (sock->get_state() == socket_state_connected && !key_is_trusted()) {
        const std::string server = std::string(host) + ":" + std::to_string(port_used);
        const server_key_store store(key_path());
        // An empty refused_key gives the generic failure with connect_failed. Otherwise the
        // message shows both fingerprints, with the trusted one read from the store again, and the
        // reason is key_refused.
        const std::string message =
            refused_key.empty()
                ? std::string("Unable to connect to server.")
                : "The game server at " + server +
                      " did not prove who it is: its certificate could not be verified, and the "
                      "key it showed is not the one this client trusts for it.\n"
                      "  key shown now:  SHA256 " +
                      refused_key + "\n  key trusted:    SHA256 " + store.find(server) +
                      "\nNothing was sent to it. Someone may be posing as the game server. If the "
                      "game's operators have changed the server's key, type //trustserver to "
                      "trust the new one, then connect again.";
        fail_connect(message.c_str(), 0,
                     refused_key.empty() ? close_reason::connect_failed
                                         : close_reason::key_refused);
        return;
    }
    vorn_log_if(log_warnings, "vorn_mw::socket_connect() - socket connect ok.\n");
    // The queue is emptied first, so the greeting is the first line sent. It goes out on a later
    // poll's write, not here.
    game_outgoing.clear();
    append_outgoing_string("_Kestrel ");
    append_outgoing_string(greeting_identity.c_str());
    append_outgoing_string(" ");
    append_outgoing_string(client_version);
    append_outgoing_string("\n");
    // connected_flag is still false here. The next poll sets it when the socket reports connected.
    owner.connected();
}

void game_connection::poll(const char* identity) {
    if (!first_poll_done) {
        first_poll_done = true;
        connect(0, identity);
    }
    if (step != connect_step::idle) {
        // A connect that finishes now is read from the next tick on, as before.
        advance_connect();
        return;
    }
    // The socket's state is read once, and all three branches below go by that one reading.
    const bool now_connected = sock->poll_state() == socket_state_connected;

    if (connected_flag && now_connected) {
        char buffer[game_read_chunk];
        int n = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(game_read_budget_ms);
        auto next_look = start + std::chrono::milliseconds(game_read_yield_check_ms);
        // read_bytes is reset so that poll_has_work reflects this tick's reads only.
        read_bytes = false;
        for (;;) {
            // A result above 0 is bytes, 0 means nothing more for now, and below 0 means the end
            // or an error. Both 0 and below stop the loop.
            if ((n = sock->nonblocking_read(buffer, sizeof buffer)) <= 0)
                break;
            read_bytes = true;
            owner.received(buffer, n);
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                break;
            // others_waiting is asked at most once per yield interval. With a 2 ms interval and a
            // 14 ms budget, that is about seven times a tick.
            if (now >= next_look) {
                if (owner.others_waiting())
                    break;
                next_look = now + std::chrono::milliseconds(game_read_yield_check_ms);
            }
        }
        if (n < 0) {
            connected_flag = false;
            // A last error of 0 is taken as the server closing the connection in order.
            close(sock->get_last_error() == 0 ? "Connection closed by server."
                                              : "Connection to server lost.",
                  close_reason::lost);
            return;
        }
        if (game_outgoing.count > 0) {
            // Writing happens once per tick, after reading. If 300 bytes are queued and 200 are
            // taken, 100 remain and write_blocked is set until the descriptor reports room.
            int written = sock->nonblocking_write(game_outgoing.data, game_outgoing.count);
            if (written < 0) {
                connected_flag = false;
                close("Connection to server lost.", close_reason::lost);
                return;
            }
            game_outgoing.consume(written);
            write_blocked = game_outgoing.count > 0;
        }
    } else if (connected_flag) {
        // The connection was flagged up but the socket no longer is, and the read loop never saw
        // the end.
        vorn_log_if(log_errors, "vorn_mw::socket_handler() - abnormal connection failure?\n");
        connected_flag = false;
        close("Connection to server lost.", close_reason::lost);
    } else if (now_connected) {
        // This is the first tick after finish_connect. Reading and writing start on the next one.
        connected_flag = true;
        read_bytes = false;
        write_blocked = false;
    }
}

void game_connection::close(const char* message, close_reason why) {
    // All state is reset before the listener is told, so closed() finds the connection idle and
    // may start a new connect from inside it.
    step = connect_step::idle;
    pending_lookup.reset();
    if (sock->get_descriptor() >= 0)
        sock->close_socket();
    connected_flag = false;
    read_bytes = false;
    write_blocked = false;
    game_outgoing.clear();
    owner.closed(message, why);
}
