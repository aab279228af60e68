// fault_relay: a loopback TCP relay a test puts between the program and the simulator, and the
// faults it makes on one connection: forwarding stopped both ways with both sockets left open, a
// reset, everything held back for a while. It runs on a thread of its own until it goes away.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class fault_relay {
  public:
    // Listens on 127.0.0.1:listen_port (0: a free port) and joins the nth connection it accepts
    // (0 for the first) to 127.0.0.1:targets[n]; connections past the list go to the last port.
    fault_relay(int listen_port, const std::vector<int>& targets);
    ~fault_relay();
    fault_relay(const fault_relay&) = delete;
    fault_relay& operator=(const fault_relay&) = delete;

    bool ok() const { return listener >= 0; }
    int port() const { return listening_port; }
    // Connections accepted so far.
    int accepted() const;

    // Bytes go on as they come.
    void forward(int connection);
    // Nothing is read or written either way; both sockets stay open, so the kernels keep
    // acknowledging (keepalive probes too) while no byte gets through.
    void stall(int connection);
    // Every byte read from now on is written delay_ms later.
    void delay(int connection, int delay_ms);
    // The program's side is reset (RST), the simulator's closed.
    void reset(int connection);

  private:
    struct link;
    void run();
    void accept_one();
    // One pass over a connection with what poll saw on each side: read what may be read, write
    // what is due.
    void serve(link& l, short client_events, short server_events);

    int listener = -1;
    int listening_port = 0;
    std::vector<int> target_ports;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<link>> links;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

} // namespace test_support
