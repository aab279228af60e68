// vorn_http_data_processor_oline: one HTTP/1.x exchange as bytes to send and callbacks on bytes
// received; the owner moves the bytes, the processor does no input or output itself.
#pragma once

#include "util/fixed_string.h"

#include <cstdint>

// A response head (start line and header lines, interim 1xx heads included) may take at most this
// many bytes, and so may each chunk-size line with the chunk trailer that follows the last one.
// Real heads are well under 8 KiB; 64 KiB leaves room for long cookies and still stops a server
// that streams header lines for ever.
constexpr int http_max_head_bytes = 64 * 1024;

// Largest Content-Length and chunk size accepted: every length the client keeps is a signed
// 32-bit count. A larger value is refused, never clamped.
constexpr int64_t http_max_length = 2147483647;

// Content-type codes: the first word of the Content-Type value.
enum http_content_type_code {
    http_content_none = 0,
    http_content_text_plain = 1,
    http_content_text_html = 2,
    http_content_form_urlencoded = 10,
    http_content_xml = 11,
    http_content_rss_xml = 12,
    http_content_json = 13,
    http_content_other = 99,
};

class vorn_http_data_processor_oline;

// Callbacks of the exchange, each given the owner's user data first. A message callback or the
// content callback returning 0 is a fatal error.
using http_message_callback = int (*)(void* user, vorn_http_data_processor_oline* processor);
using http_content_callback = int (*)(void* user, vorn_http_data_processor_oline* processor,
                                      const char* bytes, int length);
using http_finished_callback = void (*)(void* user, vorn_http_data_processor_oline* processor);
using http_transmit_callback = int (*)(void* user, vorn_http_data_processor_oline* processor,
                                       char* buffer, int size);

class vorn_http_data_processor_oline {
  public:
    vorn_http_data_processor_oline() { reset(); }
    vorn_http_data_processor_oline(const vorn_http_data_processor_oline&) = delete;
    vorn_http_data_processor_oline& operator=(const vorn_http_data_processor_oline&) = delete;

    // Every field back to its initial value, the outgoing request dropped, the callbacks
    // forgotten.
    void reset();
    // The owner's callbacks; any may be null (a null message callback accepts).
    void set_callbacks(void* user, http_message_callback message_received,
                       http_content_callback content_data_received,
                       http_message_callback message_complete,
                       http_finished_callback connection_finished,
                       http_transmit_callback content_body_transmit);
    // The request then asks the server to close the connection after its answer.
    void set_force_close(bool on) { force_close = on; }

    // Composes and queues a GET of path for host. 0 while an exchange is unfinished, after a
    // failure, or when host is empty or not plain printable text, or the request is too long.
    int start_http_GET(const char* host, const char* path);
    // Up to size queued request bytes; 0 when none are left; -1 for size <= 0 or after failure.
    int get_data_to_send(char* buffer, int size);
    // Feeds received bytes. 1 when all were consumed, -1 on a fatal error. Bytes after a complete
    // response are consumed and ignored.
    int process_received_data(const char* bytes, int length);
    // The connection has ended. Returns 1 when the response is complete: already, or now because
    // its body runs until the close (then message complete runs here), or a line end that waited
    // for its partner byte finished it. 0 for a response cut short or a failed exchange.
    int connection_closed();
    // Drops the outgoing request.
    void release();

    bool has_failed() const { return failed; }
    bool is_message_complete() const { return message_done; }
    int get_status_code() const { return status_code; }
    const char* get_reason() const { return reason; }
    const char* get_version_text() const { return version_text; }
    int get_version_code() const { return version_code; }
    // -1 when the response stated none.
    int64_t get_content_length() const { return content_length; }
    const char* get_content_type() const { return content_type; }
    int get_content_type_code() const { return content_type_code; }
    const char* get_transfer_encoding() const { return transfer_encoding; }
    bool is_chunked() const { return chunked_receiving; }
    int64_t get_body_received() const { return body_received; }
    const fixed_string& get_first_line() const { return first_line; }

    // Version text to code: after "HTTP/", "1.0" is 10 and "1.1" 11; another number n gives 20
    // when n <= 0 or n >= 1, else 0; a text without "HTTP/" is 20 (with a warning).
    static int try_extract_http_version_number(const char* text);
    // Code of a Content-Type value's first word.
    static int content_type_code_of(const char* value);
    // Parses the hexadecimal size at the start of a chunk-size line (after blanks); only blanks
    // and an extension starting with ";" (ignored) may follow the digits. 1 with *size set, 0 for
    // a sign, no digit, anything else after the digits, or a size above http_max_length.
    static int parse_chunk_size(const char* line, int64_t* size);
    // A word of decimal digits only (up to a word end) no larger than limit: 1 with *value set.
    static int parse_decimal_word(const char* word, int64_t limit, int64_t* value);

  private:
    // Chunk states of a chunked body.
    enum { chunk_expect_size = 1, chunk_in_data = 2, chunk_expect_empty_line = 3 };

    int fail();
    int handle_line();
    int handle_header_line();
    int end_of_head();
    int handle_chunk_line();
    int parse_status_line();
    int header_line_parse();
    int complete_message();
    void clear_header_fields();
    bool response_has_body() const;
    int deliver(const char* bytes, int length);

    bool failed;
    bool client_mode;
    bool close_after_message;
    bool force_close;
    bool chunked_receiving;
    int chunk_state;
    int64_t chunk_bytes_left;
    bool in_body;
    int64_t body_received;
    char method[8];
    fixed_string line;
    bool line_complete;
    char previous_byte;
    char version_text[32];
    int version_code;
    char transfer_encoding[256];
    char content_type[64];
    int content_type_code;
    int status_code;
    char reason[256];
    int64_t content_length;
    bool content_length_seen;
    int header_lines;
    bool start_line_seen;
    fixed_string first_line;

    // Bytes of the current head, or of the current chunk-size line and what follows it up to the
    // next one (the trailer after the last chunk included); capped at http_max_head_bytes.
    int head_bytes;
    // The response is complete; in_trailers while the trailer of a chunked body is still read.
    bool message_done;
    bool in_trailers;

    void* user;
    http_message_callback on_message_received;
    http_content_callback on_content_data;
    http_message_callback on_message_complete;
    http_finished_callback on_connection_finished;
    http_transmit_callback on_transmit;

    // The composed request and how much of it was handed out. It is one fixed_string: a request
    // that does not fit is refused, never sent cut short.
    fixed_string outgoing;
    int outgoing_sent;
};
