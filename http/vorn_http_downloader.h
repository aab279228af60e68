// vorn_http_downloader: one blocking HTTP GET, its body written to a file or handed to a callback.
#pragma once

#include "http/http_transport.h"
#include "http/vorn_http_data_processor_oline.h"
#include "util/fixed_string.h"

#include <cstdint>
#include <cstdio>

// Data moves in blocks of this many bytes; the body is never held whole.
constexpr int http_block_bytes = 8192;
// The connect and each single wait for the socket (a wait that ends empty is simply retried
// while the limits below allow).
constexpr int http_connect_timeout_ms = 5000;
constexpr int http_io_wait_ms = 5000;
// A server that sends nothing for a minute is not coming back; the downloader runs on the
// updater's thread, which must not be held for ever.
constexpr int http_idle_limit_ms = 60 * 1000;
// Whole transfer, connect to last byte: also stops a server that trickles a byte every few
// seconds. Thirty minutes fetch a sound file of tens of megabytes over a slow line.
constexpr int http_transfer_deadline_ms = 30 * 60 * 1000;
// Largest body taken unless the owner names another limit (the updater passes each file's size
// from its manifest): a body read until the close could otherwise fill the disk. Sound pack files
// and the manifest are far smaller.
constexpr int64_t http_default_size_limit = 256ll << 20;

// Receives body bytes; returns non-zero to continue.
using http_data_callback = int (*)(void* user, const char* bytes, int length);
// Reports body bytes taken so far and the announced length (-1 when none).
using http_progress_callback = void (*)(void* user, int64_t received, int64_t expected);

class vorn_http_downloader {
  public:
    // The transport is the owner's and outlives the downloader; a connection left open is
    // closed when the downloader goes.
    explicit vorn_http_downloader(http_transport& transport);
    ~vorn_http_downloader();
    vorn_http_downloader(const vorn_http_downloader&) = delete;
    vorn_http_downloader& operator=(const vorn_http_downloader&) = delete;

    // Stores port and TLS flag and resolves host (a dotted quad directly, any other name through
    // the resolver, its first IPv4 address). 1, or 0 when host is null or cannot be resolved.
    int set_connection(const char* host, int port, bool use_tls);
    // File download to destination. 1 on success; 0 on failure, with no file left behind.
    int download(const char* host, const char* path, const char* destination);
    // Transfer to the destination stored before, or to the data callback. 1 or 0.
    int download(const char* host, const char* path);

    void set_data_callback(http_data_callback callback) { data_callback = callback; }
    void set_progress_callback(http_progress_callback callback) { progress_callback = callback; }
    void set_user_data(void* data) { user_data = data; }
    // Time limits in milliseconds: without any byte moving, and for the whole transfer.
    void set_time_limits(int idle_ms, int deadline_ms);
    // Most body bytes taken; a larger announced length or body fails the transfer.
    void set_size_limit(int64_t bytes) { size_limit = bytes; }

    int64_t get_received() const { return received; }
    int64_t get_expected() const { return expected_length; }
    int get_status_code() const { return status_code; }

    // 1 with *address (network byte order) set when text is a dotted quad: exactly three dots,
    // four decimal numbers each below 256, 4 to 12 digits in all.
    static int parse_dotted_quad(const char* text, uint32_t* address);

  private:
    int transfer(const char* host, const char* path);
    int send_request(int64_t start_ms);
    int receive_response(int64_t start_ms);
    // Fails when a limit is past; else *wait_ms is how long the next wait may take.
    int check_time(int64_t start_ms, int64_t last_progress_ms, int* wait_ms);
    int close_output_file();
    void discard_output_file();

    static int callback_message_received(void* user, vorn_http_data_processor_oline* processor);
    static int callback_content_data_received(void* user, vorn_http_data_processor_oline* processor,
                                              const char* bytes, int length);
    static int callback_message_complete(void* user, vorn_http_data_processor_oline* processor);
    static void callback_connection_finished(void* user, vorn_http_data_processor_oline* processor);
    static int callback_content_body_get_tx_data(void* user,
                                                 vorn_http_data_processor_oline* processor,
                                                 char* buffer, int size);

    bool use_tls;
    int port;
    uint32_t server_address;
    bool address_set;
    fixed_string destination;
    FILE* output_file;
    bool created_file; // this transfer opened the destination
    int64_t expected_length;
    int64_t received;
    int status_code;
    http_transport& socket;
    http_data_callback data_callback;
    http_progress_callback progress_callback;
    void* user_data;
    int idle_limit_ms;
    int deadline_ms;
    int64_t size_limit;
    vorn_http_data_processor_oline processor;
};
