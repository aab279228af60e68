// game_connection: the one connection to the game server, polled on every tick.
#pragma once

#include "util/version.h"

#include <chrono>
#include <memory>
#include <string>

class vorn_tcp_socket;

// The port used when none is given.
constexpr int default_game_port = 3102;
// The TCP connect may take this long in all; the TLS handshake after it has its own overall
// deadline (the socket's handshake time-out). Neither is waited for: the tick looks at them.
constexpr int game_connect_timeout_ms = 5000;
// Bytes taken from the socket per read: one read of the socket and one pass of the decoder.
constexpr int game_read_chunk = 10000;
// A tick reads until nothing is left or it has spent this long, whichever comes first; the rest
// waits for the next tick. It is a time, not a byte count, so a fast server is limited only by how
// quickly the client can take its text in. 14 ms is 70% of the 20 ms tick: the other 6 ms are for
// what must still happen before the next tick (the one paint of the text that came in, the keys
// typed meanwhile, the other panels' animations). On a flood the paint and the rest take 2 to
// 3 ms of each tick here, so the window goes back to its event loop every tick: a key typed
// during a flood reaches the screen within two ticks and the window never freezes. Measured on
// a 20 MB flood: 8 ms gave about 22 MB/s, 12 ms about 32, 14 ms about 38 with keys on screen
// within 32 ms. The check comes after each chunk, so a tick can run over by the time one chunk
// takes.
constexpr int game_read_budget_ms = 14;
// While it reads, a tick asks this often whether other work of the loop waits (a key, a screen
// reader's question), and if so leaves the rest to the next tick. A screen reader asks the client
// about every event it hears, one question after another; each one waiting out a whole read put a
// tick on every answer, and a key typed while the reader worked through a burst of events waited
// for all of them.
constexpr int game_read_yield_check_ms = 2;
// TCP keepalive on the game socket from connect on. After 30 s without traffic the kernel probes
// every 5 s and gives up after 5 unanswered probes, so a peer that vanished is found within about
// a minute (30 + 5 * 5 = 55 s) even while the client has nothing to send, at the name prompt too.
// A probe every 30 s on an idle connection also keeps a home router's or a mobile link's mapping
// of it alive; those are commonly dropped after one to five idle minutes.
constexpr int game_keepalive_idle_s = 30;
constexpr int game_keepalive_interval_s = 5;
constexpr int game_keepalive_probes = 5;

// Why a connection ended, as the listener is told.
enum class close_reason {
    requested,      // the owner closed it (the player's disconnect, a dialog's answer)
    connect_failed, // the address, the TCP connect or the handshake failed
    key_refused,    // the server showed another key than the one trusted for it; nothing was sent
    lost,           // it ended by itself: closed by the server, an error, or a server gone silent
};

class game_connection {
  public:
    // What the connection tells the window it belongs to.
    class listener {
      public:
        virtual ~listener() = default;
        // Before the address is looked up ("Connecting to server...").
        virtual void connecting() = 0;
        // The handshake is done and the greeting queued.
        virtual void connected() = 0;
        // A chunk of received bytes, in order.
        virtual void received(const char* data, int length) = 0;
        // The connection ended (or never started) with this fixed message.
        virtual void closed(const char* message, close_reason why) = 0;
        // Whether other work of the main loop waits to be served: a read makes way for it.
        virtual bool others_waiting() { return false; }
    };

    game_connection(listener& owner, const char* host, int default_port);
    ~game_connection();
    game_connection(const game_connection&) = delete;
    game_connection& operator=(const game_connection&) = delete;

    // Starts opening the connection and returns at once; port <= 0 means the default port. The
    // greeting carries identity. A host name is looked up on a thread of its own; the TCP connect
    // and the TLS handshake then advance on every tick, each within its deadline.
    void connect(int port, const char* identity);
    // One tick: the first call connects by itself; a pending connect advances; then read, write
    // once, notice a loss.
    void poll(const char* identity);
    // Ends the connection (if any) and tells the listener.
    void close(const char* message, close_reason why = close_reason::requested);

    // The file of trusted server keys (default: "server_keys" in the configuration directory).
    void set_key_file(const std::string& path) { key_file = path; }
    // Trusts the key a server was refused for (the "//trustserver" command) and says what was
    // done, for the main window.
    std::string trust_refused_key();

    bool is_connected() const { return connected_flag; }
    // True while the socket is open or opening, or the address is being looked up.
    bool is_open() const;
    // True from connect until the connection is up or has failed.
    bool is_connecting() const { return step != connect_step::idle; }

    // Whether the next poll has work at once: the first poll, a connect under way (the lookup,
    // the TCP connect and the handshake advance on polls, each against its deadline), a
    // connection just up (the flag is set by the poll after it), bytes read by the last poll
    // (the one after it comes a tick later, so a stream of text is read at the tick's pace, one
    // paint a tick, however its bytes trickle in), or bytes to write while the socket took the
    // last ones whole. Between such polls the loop may sleep on watch_descriptor().
    bool poll_has_work() const;
    // The descriptor to wake the loop on between polls (readable: bytes or the end came; with
    // wants_write, writable: room for the bytes the socket could not take), or -1 when none.
    int watch_descriptor() const;
    bool wants_write() const;
    int last_port() const { return port_used; }
    vorn_tcp_socket& socket() { return *sock; }

  private:
    enum class connect_step { idle, resolving, connecting };
    struct lookup;

    void start_tcp(const char* address);
    void advance_connect();
    // Ends a connect that did not succeed; error (when not 0) is the socket's last error.
    void fail_connect(const char* message, int error = 0,
                      close_reason why = close_reason::connect_failed);
    void finish_connect();

    listener& owner;
    const char* host;
    int default_port;
    int port_used = 0;
    std::unique_ptr<vorn_tcp_socket> sock;
    bool connected_flag = false;
    bool first_poll_done = false;
    // The last poll read bytes (more may wait, in the socket or in TLS, when its time budget
    // stopped it).
    bool read_bytes = false;
    // The last write left bytes the socket had no room for: the next one waits for room.
    bool write_blocked = false;

    connect_step step = connect_step::idle;
    std::shared_ptr<lookup> pending_lookup;
    std::string greeting_identity;
    std::chrono::steady_clock::time_point tcp_deadline, handshake_deadline;
    bool handshake_started = false;

    // A server whose certificate does not verify is known by its key, trusted on first use; a
    // different key later is refused before anything is sent, and kept here until trusted.
    bool key_is_trusted();
    std::string key_path() const;
    std::string key_file;
    std::string refused_server, refused_key;
};

// Resolves host to a dotted IPv4 address (a dotted quad is used as it is). 1 on success.
int resolve_ipv4(const char* host, char* out, int out_size);
