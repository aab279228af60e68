// Test helper: a loopback HTTP peer that answers one connection with scripted bytes and timing,
// for what a real server will not send.
#pragma once

#include <string>
#include <thread>
#include <vector>

struct script_step {
    std::string bytes;
    int delay_ms = 0; // waited before these bytes are sent
};

class scripted_http_server {
  public:
    // Listens on a free loopback port at once and serves one connection in a thread: reads the
    // request head, sends the steps, then closes, or with hold_open keeps the connection until
    // the client closes it.
    explicit scripted_http_server(std::vector<script_step> steps, bool hold_open = false);
    ~scripted_http_server();
    scripted_http_server(const scripted_http_server&) = delete;
    scripted_http_server& operator=(const scripted_http_server&) = delete;

    int port() const { return listen_port; }
    // The bytes received up to the end of the request head (waits for the serving thread).
    std::string request();

    // A response split into one-byte steps, each after delay_ms.
    static std::vector<script_step> byte_by_byte(const std::string& bytes, int delay_ms);

  private:
    void serve();

    std::vector<script_step> steps;
    bool hold_open;
    int listener = -1;
    int listen_port = 0;
    std::string received;
    std::thread thread;
};
