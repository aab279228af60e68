// fault_relay: one poll loop over the listener and every joined pair of sockets.
#include "tests/e2e/fault_relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

// Milliseconds on the steady clock, so the due times of held bytes do not move when the wall clock
// is changed.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Connects while the socket still blocks, so the connection is complete before O_NONBLOCK is set;
// returns -1 and closes the socket when either the socket or the connect fails.
int connect_loopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, (sockaddr*)&a, sizeof a) == 0) {
        fcntl(fd, F_SETFL, O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

// How long a pass waits for the sockets: held bytes fall due within this much of their time.
constexpr int poll_wait_ms = 10;

} // namespace

// One direction of a joined pair: bytes read from `from`, held until due, written to `to`.
struct fault_relay_direction {
    int from = -1, to = -1;
    // Each chunk read, with the time in now_ms it falls due; out holds due bytes that `to` has not
    // yet taken.
    std::deque<std::pair<int64_t, std::string>> held;
    std::string out;
    bool ended = false;     // from said end of file (or failed)
    bool shut_down = false; // the end was passed on to `to`
};

// One accepted connection; the test thread sets current, delay_ms and reset_wanted under the
// relay's lock, and the worker reads them under it.
struct fault_relay::link {
    enum class mode { forwarding, stalled, delayed };
    int client = -1, server = -1;
    mode current = mode::forwarding;
    int delay_ms = 0;
    bool reset_wanted = false;
    bool closed = false;
    fault_relay_direction up, down; // program to simulator, simulator to program
    // Where this pass polls each socket (-1: not polled).
    int client_slot = -1, server_slot = -1;

    // Setting closed makes run and the destructor skip the link from then on; the -1 checks keep a
    // failed side from being closed.
    void close_both() {
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
        client = server = -1;
        closed = true;
    }
};

// ok() stays false when targets is empty or socket, bind, listen or getsockname fails; getsockname
// reads back the port the kernel picked for listen_port 0.
fault_relay::fault_relay(int listen_port, const std::vector<int>& targets) : target_ports(targets) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)listen_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || targets.empty() || bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, (sockaddr*)&a, &size) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    listener = fd;
    listening_port = ntohs(a.sin_port);
    // Started last, because run uses listener and target_ports.
    worker = std::thread([this] { run(); });
}

fault_relay::~fault_relay() {
    // run sees this within one pass of about poll_wait_ms; the join comes before the closes so the
    // worker no longer touches the sockets.
    stopping = true;
    if (worker.joinable())
        worker.join();
    for (auto& l : links)
        if (!l->closed)
            l->close_both();
    if (listener >= 0)
        close(listener);
}

int fault_relay::accepted() const {
    std::lock_guard<std::mutex> hold(lock);
    // Counts links whose simulator could not be reached too.
    return (int)links.size();
}

void fault_relay::forward(int connection) {
    std::lock_guard<std::mutex> hold(lock);
    if (connection >= 0 && connection < (int)links.size())
        links[connection]->current = link::mode::forwarding;
}

void fault_relay::stall(int connection) {
    std::lock_guard<std::mutex> hold(lock);
    if (connection >= 0 && connection < (int)links.size())
        links[connection]->current = link::mode::stalled;
}

// Only bytes read from now on take the new delay; chunks already held keep their due times.
void fault_relay::delay(int connection, int delay_ms) {
    std::lock_guard<std::mutex> hold(lock);
    if (connection >= 0 && connection < (int)links.size()) {
        links[connection]->current = link::mode::delayed;
        links[connection]->delay_ms = delay_ms;
    }
}

void fault_relay::reset(int connection) {
    std::lock_guard<std::mutex> hold(lock);
    if (connection >= 0 && connection < (int)links.size())
        links[connection]->reset_wanted = true;
}

void fault_relay::accept_one() {
    // Runs on the worker with the lock held.
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    auto l = std::make_unique<link>();
    const size_t n = links.size();
    l->client = client;
    // With targets {a, b}, the first connection (n 0) goes to a and the second and third (n 1, n
    // 2) to b.
    l->server =
        connect_loopback(target_ports[n < target_ports.size() ? n : target_ports.size() - 1]);
    // The link is still kept, so the indices the test passes stay equal to the order of
    // acceptance.
    if (l->server < 0) {
        close(client);
        l->closed = true;
    }
    l->up.from = l->down.to = l->client;
    l->up.to = l->down.from = l->server;
    links.push_back(std::move(l));
}

namespace {

// Reads what `from` has, holds it until due, writes what is due; false when `to` is gone.
bool pass_on(fault_relay_direction& d, bool readable, int64_t now, int delay_ms) {
    // POLLHUP and POLLERR count as readable, so recv is what reports the end (0) or the error.
    if (readable && !d.ended) {
        char buffer[16384];
        const ssize_t n = recv(d.from, buffer, sizeof buffer, MSG_DONTWAIT);
        // With delay_ms 2000, a chunk read at 10000 is due at 12000 and written on the first pass
        // after it.
        if (n > 0)
            d.held.emplace_back(now + delay_ms, std::string(buffer, (size_t)n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            d.ended = true;
    }
    // Only the front is checked, so order holds when the delay shrinks: a later chunk with an
    // earlier due time waits behind the front.
    while (!d.held.empty() && d.held.front().first <= now) {
        d.out += d.held.front().second;
        d.held.pop_front();
    }
    if (!d.out.empty()) {
        // A partial send leaves the rest in out for the next pass; MSG_NOSIGNAL turns a closed
        // peer into an error here, which ends the link, instead of SIGPIPE.
        const ssize_t sent = send(d.to, d.out.data(), d.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
            d.out.erase(0, (size_t)sent);
        else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
    // The half close waits for every held byte to be written, so `to` sees end of file only after
    // the last byte.
    if (d.ended && !d.shut_down && d.held.empty() && d.out.empty()) {
        shutdown(d.to, SHUT_WR);
        d.shut_down = true;
    }
    return true;
}

} // namespace

void fault_relay::serve(link& l, short client_events, short server_events) {
    const short readable = POLLIN | POLLHUP | POLLERR;
    const bool client_readable = (client_events & readable) != 0;
    const bool server_readable = (server_events & readable) != 0;
    const int64_t now = now_ms();
    const int delay_ms = l.current == link::mode::delayed ? l.delay_ms : 0;
    if (!pass_on(l.up, client_readable, now, delay_ms) ||
        !pass_on(l.down, server_readable, now, delay_ms) || (l.up.shut_down && l.down.shut_down))
        l.close_both();
}

// Each pass lists the sockets under the lock, polls without it so the test's calls never wait for
// poll, then serves every polled link under the lock.
void fault_relay::run() {
    std::vector<pollfd> polled;
    while (!stopping) {
        polled.clear();
        polled.push_back({listener, POLLIN, 0});
        {
            std::lock_guard<std::mutex> hold(lock);
            for (auto& lp : links) {
                link& l = *lp;
                l.client_slot = l.server_slot = -1;
                if (l.closed)
                    continue;
                if (l.reset_wanted) {
                    // Linger on with a zero timeout makes close send RST instead of FIN on the
                    // program's side.
                    const linger abort_now = {1, 0};
                    setsockopt(l.client, SOL_SOCKET, SO_LINGER, &abort_now, sizeof abort_now);
                    l.close_both();
                    continue;
                }
                // A stalled link is neither polled nor served, so its bytes stay in the kernel
                // buffers, held and out.
                if (l.current == link::mode::stalled)
                    continue;
                const short client_wants =
                    (short)((l.up.ended ? 0 : POLLIN) | (l.down.out.empty() ? 0 : POLLOUT));
                const short server_wants =
                    (short)((l.down.ended ? 0 : POLLIN) | (l.up.out.empty() ? 0 : POLLOUT));
                l.client_slot = (int)polled.size();
                polled.push_back({l.client, client_wants, 0});
                l.server_slot = (int)polled.size();
                polled.push_back({l.server, server_wants, 0});
            }
        }
        // The 10 ms timeout bounds each pass, and every polled link is served even with no events,
        // so held bytes come due without any socket activity.
        poll(polled.data(), polled.size(), poll_wait_ms);
        std::lock_guard<std::mutex> hold(lock);
        // A link accepted here has slot -1, so it is first served on the next pass.
        if (polled[0].revents & POLLIN)
            accept_one();
        for (auto& lp : links) {
            link& l = *lp;
            if (l.closed || l.client_slot < 0)
                continue;
            serve(l, polled[(size_t)l.client_slot].revents, polled[(size_t)l.server_slot].revents);
        }
    }
}

} // namespace test_support
