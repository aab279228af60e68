// The HTTP message processor: composes the GET request and parses one response, strict about the
// status line and the body framing, lenient about other headers.
#include "http/vorn_http_data_processor_oline.h"

#include "util/args.h"
#include "util/debug_log.h"

#include <cstring>

namespace {

// Log categories of this file.
constexpr int category_error = 2;
constexpr int category_warning = 64;
constexpr int category_questionable = 128;

// Pairs a Content-Type first word with its http_content_type_code; content_type_code_of searches
// the table from the top and returns the first name that matches.
struct content_type_entry {
    const char* name;
    int code;
};
const content_type_entry content_types[] = {
    {"text/plain", http_content_text_plain},
    {"text/html", http_content_text_html},
    {"application/x-www-form-urlencoded", http_content_form_urlencoded},
    {"application/xml", http_content_xml},
    {"application/rss+xml", http_content_rss_xml},
    {"application/json", http_content_json},
};

// Joins prefix, text and suffix into one message and logs it under the HTTP module with the given
// category flags.
void log_text(const char* prefix, const char* text, const char* suffix, int category) {
    fixed_string message(prefix);
    message.append(text);
    message.append(suffix);
    vorn_client_debug_log_flagged(message.c_str(), category, log_module_http);
}

// Copies the first word of text (at most size - 1 characters) into out.
void copy_word(const char* text, char* out, int size) {
    // Stops at the first word end or at size - 1 characters, whichever comes first, so out always
    // ends with a terminator.
    int n = 0;
    while (n < size - 1 && !is_word_end(text[n])) {
        out[n] = text[n];
        n++;
    }
    out[n] = 0;
}

// Copies text up to its end (at most size - 1 characters).
void copy_cut(const char* text, char* out, int size) {
    int n = 0;
    while (n < size - 1 && text[n]) {
        out[n] = text[n];
        n++;
    }
    out[n] = 0;
}

// Turns the list separators of a header value into blanks so that the word helpers from
// util/args.h can walk the value one word at a time.
void separators_to_spaces(char* text) {
    for (char* p = text; *p; p++)
        if (*p == ';' || *p == ',')
            *p = ' ';
}

// Sets *value only when c is a hexadecimal digit; on false the old value is left as it was.
bool is_hex_digit(char c, int* value) {
    if (c >= '0' && c <= '9')
        *value = c - '0';
    else if (c >= 'a' && c <= 'f')
        *value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        *value = c - 'A' + 10;
    else
        return false;
    return true;
}

bool is_interim(int status) {
    return status >= 100 && status <= 199;
}

} // namespace

// The defaults matter to later code: version_code 20 is what an unreadable version gives,
// content_length -1 means no length was stated, and chunk_state 0 is none of the chunk states.
void vorn_http_data_processor_oline::reset() {
    failed = false;
    client_mode = false;
    close_after_message = false;
    force_close = false;
    chunked_receiving = false;
    chunk_state = 0;
    chunk_bytes_left = 0;
    in_body = false;
    body_received = 0;
    method[0] = 0;
    line.clear();
    line_complete = false;
    previous_byte = 0;
    version_text[0] = 0;
    version_code = 20;
    transfer_encoding[0] = 0;
    content_type[0] = 0;
    content_type_code = http_content_none;
    status_code = 0;
    reason[0] = 0;
    content_length = -1;
    content_length_seen = false;
    header_lines = 0;
    start_line_seen = false;
    first_line.clear();
    head_bytes = 0;
    message_done = false;
    in_trailers = false;
    user = nullptr;
    on_message_received = nullptr;
    on_content_data = nullptr;
    on_message_complete = nullptr;
    on_connection_finished = nullptr;
    on_transmit = nullptr;
    outgoing.clear();
    outgoing_sent = 0;
}

// Stores the pointers as given; each call site checks its callback for null before using it.
void vorn_http_data_processor_oline::set_callbacks(void* user_data,
                                                   http_message_callback message_received,
                                                   http_content_callback content_data_received,
                                                   http_message_callback message_complete,
                                                   http_finished_callback connection_finished,
                                                   http_transmit_callback content_body_transmit) {
    user = user_data;
    on_message_received = message_received;
    on_content_data = content_data_received;
    on_message_complete = message_complete;
    on_connection_finished = connection_finished;
    on_transmit = content_body_transmit;
}

void vorn_http_data_processor_oline::release() {
    outgoing.clear();
    outgoing_sent = 0;
}

// A request is refused while close_after_message is set, because the previous exchange asked the
// connection to close and is not yet complete.
int vorn_http_data_processor_oline::start_http_GET(const char* host, const char* path) {
    if (failed || close_after_message)
        return 0;
    // The host goes into a header line as it is: a line end or a blank in it would let the text
    // add headers of its own.
    if (!host || !*host) {
        vorn_client_debug_log_flagged(
            "Error in vorn_http_data_processor_oline::start_http_GET(), NULL host.", category_error,
            log_module_http);
        return 0;
    }
    // Every host byte must lie in '!'..'~', so blanks, CR, LF and other control bytes are all
    // refused before anything is composed.
    for (const char* p = host; *p; p++) {
        if (*p < '!' || *p > '~') {
            log_text("Error in vorn_http_data_processor_oline::start_http_GET(), bad host '", host,
                     "'.", category_error);
            return 0;
        }
    }
    if (!path || !*path)
        path = "/";

    fixed_string request("GET ");
    // Path bytes outside '!'..'~' are written as %xx in lowercase hex, for example a space (0x20)
    // becomes "%20" and byte 0xE9 becomes "%e9"; all other bytes are copied unchanged.
    for (const unsigned char* p = (const unsigned char*)path; *p; p++) {
        if (*p < '!' || *p > '~') {
            static const char hex[] = "0123456789abcdef";
            const char escaped[4] = {'%', hex[*p >> 4], hex[*p & 15], 0};
            request.append(escaped);
        } else {
            request.append((char)*p);
        }
    }
    request.append(" HTTP/1.1\r\n");
    request.append("Host: ");
    request.append(host);
    request.append("\r\n");
    request.append("Content-Length: 0\r\n");
    request.append("Accept-Encoding: identity\r\n");
    // Only with force_close does the request carry "Connection: close"; close_after_message then
    // makes complete_message report the end of the connection once.
    if (force_close) {
        request.append("Connection: close\r\n");
        close_after_message = true;
    }
    request.append("\r\n");
    // A full buffer means the end of the request was cut off; never send such a request.
    if (request.length >= fixed_string::max_length) {
        // Undoes the flag set a few lines earlier, because the refused request will never be sent.
        close_after_message = false;
        vorn_client_debug_log_flagged(
            "Error in vorn_http_data_processor_oline::start_http_GET(), request too long.",
            category_error, log_module_http);
        return 0;
    }
    // Only after every check has passed is the request queued and the processor switched to client
    // mode, which makes the parsing of the response strict.
    strcpy(method, "GET");
    outgoing = request;
    outgoing_sent = 0;
    client_mode = true;
    return 1;
}

// Hands out the queued request from where the last call stopped, for example a 90-byte request
// read through a 64-byte buffer comes out as 64, then 26, then 0.
int vorn_http_data_processor_oline::get_data_to_send(char* buffer, int size) {
    if (failed || size <= 0 || !buffer)
        return -1;
    int n = outgoing.length - outgoing_sent;
    if (n > size)
        n = size;
    memcpy(buffer, outgoing.text + outgoing_sent, (size_t)n);
    outgoing_sent += n;
    return n;
}

// Every error path returns through here; after it, process_received_data and get_data_to_send
// return -1 and connection_closed returns 0.
int vorn_http_data_processor_oline::fail() {
    failed = true;
    return -1;
}

// Counts the bytes before the callback runs, so body_received already includes them even when the
// callback refuses them.
int vorn_http_data_processor_oline::deliver(const char* bytes, int length) {
    body_received += length;
    if (on_content_data && !on_content_data(user, this, bytes, length))
        return fail();
    return 1;
}

// Each call resumes from the saved state (body mode, chunk state, partial line and pending line
// end), so a response can arrive split at any byte boundary.
int vorn_http_data_processor_oline::process_received_data(const char* bytes, int length) {
    if (failed)
        return -1;
    if (length <= 0)
        return length == 0 ? 1 : fail();
    if (!bytes)
        return fail();

    int pos = 0;
    while (pos < length) {
        // In trailer mode message_done is already set, yet trailer lines must still be read until
        // their empty line.
        if (message_done && !in_trailers)
            return 1; // whatever follows a complete response is not ours to read
        const int available = length - pos;

        // Body bytes move in blocks; only lines are collected byte by byte.
        if (in_body && !in_trailers) {
            // Body blocks move only while chunk data is expected; in the other chunk states the
            // size line or the empty line after the data falls through to the line collection
            // below.
            if (chunked_receiving) {
                if (chunk_state == chunk_in_data) {
                    const int n = chunk_bytes_left < available ? (int)chunk_bytes_left : available;
                    if (deliver(bytes + pos, n) < 0)
                        return -1;
                    pos += n;
                    chunk_bytes_left -= n;
                    if (chunk_bytes_left == 0)
                        chunk_state = chunk_expect_empty_line;
                    continue;
                }
            } else if (content_length >= 0) {
                // The length check runs before any byte is taken, so a body that is already
                // complete finishes here without consuming input.
                const int64_t missing = content_length - body_received;
                if (missing <= 0) {
                    if (complete_message() < 0)
                        return -1;
                    continue;
                }
                const int n = missing < available ? (int)missing : available;
                if (deliver(bytes + pos, n) < 0)
                    return -1;
                pos += n;
                // Completing straight after the last body byte lets the next loop pass see
                // message_done and ignore whatever bytes follow.
                if (body_received == content_length && complete_message() < 0)
                    return -1;
                continue;
            } else {
                // Read until the connection closes.
                if (deliver(bytes + pos, available) < 0)
                    return -1;
                // With no length and no chunking, every byte up to the close of the connection is
                // body; connection_closed ends this message.
                return 1;
            }
        }

        const char c = bytes[pos];
        // A line ends at CR or LF, but the processor waits for the next byte: CRLF or LFCR counts
        // as one line end, while a lone CR or LF followed by any other byte also ends the line,
        // and that byte is then read again as the start of the next line.
        if (previous_byte) {
            const bool pair =
                (previous_byte == '\r' && c == '\n') || (previous_byte == '\n' && c == '\r');
            previous_byte = 0;
            // The second byte of the pair also counts against the head byte budget.
            if (pair) {
                pos++;
                if (++head_bytes > http_max_head_bytes)
                    break;
            }
            // A lone line end leaves c for the following line.
            if (handle_line() < 0)
                return -1;
            continue;
        }
        pos++;
        if (++head_bytes > http_max_head_bytes)
            break;
        // Once line holds fixed_string::max_length characters, further characters are dropped, but
        // they still count toward head_bytes.
        if (c == '\r' || c == '\n')
            previous_byte = c;
        else if (line.length < fixed_string::max_length)
            line.append(c);
    }
    // head_bytes counts the head, each chunk-size line, and the trailer after the last chunk;
    // exceeding http_max_head_bytes in any of these fails the exchange.
    if (head_bytes > http_max_head_bytes) {
        vorn_client_debug_log_flagged(
            "Warning in vorn_http_data_processor_oline::process_received_data(), header lines "
            "too long, giving up.",
            category_warning, log_module_http);
        return fail();
    }
    return 1;
}

// Routes a finished line by the current state: trailer, chunk framing, or head. The line buffer is
// cleared afterwards in every case.
int vorn_http_data_processor_oline::handle_line() {
    line_complete = true;
    int result;
    if (in_trailers) {
        // Trailer lines are read and ignored; the empty line ends the chunked body.
        if (line.empty())
            in_trailers = false;
        result = 1;
    } else if (in_body && chunked_receiving) {
        result = handle_chunk_line();
    } else {
        result = handle_header_line();
    }
    line.clear();
    line_complete = false;
    return result;
}

// In chunk_expect_empty_line state only an empty line is accepted, and that empty line closes the
// data of one chunk.
int vorn_http_data_processor_oline::handle_chunk_line() {
    if (chunk_state == chunk_expect_empty_line) {
        if (!line.empty()) {
            log_text("Warning in vorn_http_data_processor_oline::process_received_data(), "
                     "chunk data not followed by an empty line: ",
                     line.c_str(), "", category_warning);
            return fail();
        }
        chunk_state = chunk_expect_size;
        // Resets head_bytes so that each chunk-size line, and the trailer after the last chunk,
        // gets its own byte budget.
        head_bytes = 0;
        return 1;
    }
    int64_t size = 0;
    if (!parse_chunk_size(line.c_str(), &size)) {
        log_text("Warning in vorn_http_data_processor_oline::process_received_data(), bad chunk "
                 "size line: ",
                 line.c_str(), "", category_warning);
        return fail();
    }
    // A size of 0 marks the last chunk; for example "1a" expects 26 data bytes, while "0" moves on
    // to the trailer and completes the message at once.
    if (size > 0) {
        chunk_state = chunk_in_data;
        chunk_bytes_left = size;
        return 1;
    }
    // The last chunk: the trailer that follows is read within the same byte budget.
    in_trailers = true;
    return complete_message();
}

// Return codes of the parsers below: 0 means accepted, 1 means unreadable, which is fatal in
// client mode, and 2 means logged but tolerated.
int vorn_http_data_processor_oline::handle_header_line() {
    if (line.empty()) {
        if (header_lines == 0)
            return 1; // empty lines before a start line are skipped
        return end_of_head();
    }
    header_lines++;
    int result;
    if (!start_line_seen) {
        start_line_seen = true;
        clear_header_fields();
        first_line = line;
        // A start line that begins with "HTTP/" is parsed as a status line; anything else is
        // judged only by how many words it has.
        if (arg_prefix("HTTP/", line.c_str())) {
            result = parse_status_line();
        } else {
            // Not a response; with three words it may still be a request line, which a client
            // refuses when the head ends without a status.
            const char* second = next_arg(line.c_str());
            // Three or more words give 0 here, and the missing status then fails in end_of_head;
            // fewer words give 1 and fail the exchange right away in client mode.
            result = (second && next_arg(second)) ? 0 : 1;
            if (result)
                log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), failed "
                         "to parse response line '",
                         line.c_str(), "'.", category_warning);
        }
    } else {
        result = header_line_parse();
    }
    if (result == 1 && client_mode)
        return fail();
    return 1;
}

void vorn_http_data_processor_oline::clear_header_fields() {
    version_text[0] = 0;
    version_code = 20;
    transfer_encoding[0] = 0;
    content_type[0] = 0;
    content_type_code = http_content_none;
    status_code = 0;
    reason[0] = 0;
    content_length = -1;
    content_length_seen = false;
    chunked_receiving = false;
    chunk_state = 0;
}

// 1xx, 204 and 304 responses never have a body. A response other than HTTP/1.0 with a transfer
// encoding other than identity always has one. Otherwise a body exists when its length is positive
// or unknown (-1).
bool vorn_http_data_processor_oline::response_has_body() const {
    if (is_interim(status_code) || status_code == 204 || status_code == 304)
        return false;
    if (version_code > 10 && transfer_encoding[0] && !arg_in_list("identity", transfer_encoding))
        return true;
    return content_length > 0 || content_length == -1;
}

// Runs on the empty line that follows at least one header line, and decides whether body bytes
// follow the head.
int vorn_http_data_processor_oline::end_of_head() {
    if (status_code <= 0) {
        log_text("Warning in vorn_http_data_processor_oline::process_received_data(), header "
                 "block ended without a status line: ",
                 first_line.c_str(), "", category_warning);
        return fail();
    }
    if (is_interim(status_code)) {
        // An interim answer (100 Continue and the like): the real response follows. Its head
        // counts against the same byte budget.
        header_lines = 0;
        start_line_seen = false;
        clear_header_fields();
        return 1;
    }
    if (response_has_body()) {
        in_body = true;
        body_received = 0;
        // From here on, head_bytes counts chunk framing lines instead of the head.
        head_bytes = 0;
        if (chunked_receiving)
            chunk_state = chunk_expect_size;
    }
    if (on_message_received && !on_message_received(user, this))
        return fail();
    // A body of known length 0 (announced by a transfer-encoding) is already complete.
    if (!in_body || (!chunked_receiving && content_length == 0))
        return complete_message();
    return 1;
}

// Marks the response done; in_body stays true only while a chunked trailer remains to be read.
int vorn_http_data_processor_oline::complete_message() {
    message_done = true;
    in_body = in_trailers; // a chunked body still reads its trailer
    if (on_message_complete && !on_message_complete(user, this))
        return fail();
    // on_connection_finished runs once for a response that asked for the close, because both close
    // flags are cleared before it is called.
    if (close_after_message && !is_interim(status_code)) {
        close_after_message = false;
        force_close = false;
        if (on_connection_finished)
            on_connection_finished(user, this);
    }
    return 1;
}

// A line end still waiting for its partner byte is taken as complete here, which can finish the
// head, a chunk line or the trailer.
int vorn_http_data_processor_oline::connection_closed() {
    if (failed)
        return 0;
    // A lone line end waits for the byte after it; no byte will come now.
    if (previous_byte) {
        previous_byte = 0;
        if (handle_line() < 0)
            return 0;
    }
    if (message_done)
        return 1;
    // Only a body without a length and without chunking is complete when the connection closes; a
    // head, a chunk or a known length that is cut short returns 0.
    if (in_body && !chunked_receiving && content_length < 0) {
        in_trailers = false;
        return complete_message() < 0 ? 0 : 1;
    }
    return 0;
}

// For "HTTP/1.1 200 OK", version_text becomes "HTTP/1.1" (code 11), the status becomes 200 and the
// reason becomes "OK". A line without a reason word, or with a code below 100 or above 999, is
// refused.
int vorn_http_data_processor_oline::parse_status_line() {
    copy_word(line.c_str(), version_text, (int)sizeof version_text);
    version_code = try_extract_http_version_number(version_text);
    const char* code = next_arg(line.c_str());
    const char* phrase = code ? next_arg(code) : nullptr;
    int64_t status = 0;
    // Status codes have three digits; anything else is not a response we can read.
    if (!phrase || !parse_decimal_word(code, 999, &status) || status < 100) {
        log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), failed to parse "
                 "response line '",
                 line.c_str(), "'.", category_warning);
        status_code = 0;
        return 1;
    }
    status_code = (int)status;
    copy_cut(phrase, reason, (int)sizeof reason);
    return 0;
}

// Compares the line's first word with the header names through arg_equal; value is the next word,
// or null when there is none.
int vorn_http_data_processor_oline::header_line_parse() {
    const char* text = line.c_str();
    const char* value = next_arg(text);

    if (arg_equal(text, "Content-Length:")) {
        int64_t length = 0;
        if (!value || !parse_decimal_word(value, http_max_length, &length)) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got bad "
                     "content length, line: ",
                     text, "", category_warning);
            return 1;
        }
        // Two different lengths leave the body's end unknown.
        if (content_length_seen && length != content_length) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got "
                     "conflicting content length, line: ",
                     text, "", category_warning);
            return 1;
        }
        // A repeated Content-Length with the same value is accepted; only a differing value is
        // refused.
        content_length = length;
        content_length_seen = true;
        return 0;
    }
    if (arg_equal(text, "Content-Type:")) {
        if (!value) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got bad "
                     "content type line: ",
                     text, "", category_warning);
            return 2;
        }
        copy_word(value, content_type, (int)sizeof content_type);
        content_type_code = content_type_code_of(content_type);
        return 0;
    }
    if (arg_equal(text, "Connection:")) {
        if (!value) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got bad "
                     "Connection: line: ",
                     text, "", category_warning);
            return 2;
        }
        // Each word of the value is checked in turn; "close" sets close_after_message, and words
        // other than "te" and "keep-alive" are only logged as questionable.
        fixed_string words(value);
        separators_to_spaces(words.text);
        const char* word = words.text;
        while (*word == ' ' || *word == '\t')
            word++;
        for (; word && *word; word = next_arg(word)) {
            if (arg_equal(word, "close"))
                close_after_message = true;
            else if (!arg_equal(word, "te") && !arg_equal(word, "keep-alive"))
                log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got "
                         "questionable Connection: line: ",
                         text, "", category_questionable);
        }
        return 0;
    }
    if (arg_equal(text, "Transfer-Encoding:")) {
        if (!value) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got bad "
                     "transfer encoding line: ",
                     text, "", category_warning);
            return 2;
        }
        copy_cut(value, transfer_encoding, (int)sizeof transfer_encoding);
        separators_to_spaces(transfer_encoding);
        // The chunked flag and chunk state set here are cleared again by clear_header_fields when
        // an interim response is followed by a new head.
        if (arg_in_list("chunked", transfer_encoding)) {
            chunked_receiving = true;
            chunk_state = chunk_expect_size;
        }
        return 0;
    }
    // An Expect header whose value lacks "100-continue" is logged and tolerated (code 2) and does
    // not fail the exchange.
    if (arg_equal(text, "Expect:")) {
        fixed_string words(value ? value : "");
        separators_to_spaces(words.text);
        if (!arg_in_list("100-continue", words.text)) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got bad "
                     "Expect: line: ",
                     text, "", category_warning);
            return 2;
        }
        return 0;
    }
    if (arg_equal(text, "Host:")) {
        if (!value) {
            log_text("Warning in vorn_http_data_processor_oline::header_line_parse(), got empty "
                     "host line '",
                     text, "'.", category_questionable);
            return 2;
        }
        return 0;
    }
    return 0; // "Cookie:" and every other header change nothing here
}

int vorn_http_data_processor_oline::try_extract_http_version_number(const char* text) {
    if (!text || !arg_prefix("HTTP/", text)) {
        log_text("Warning in vorn_http_data_processor_oline::try_extract_http_version_number(), "
                 "got bad http version '",
                 text ? text : "", "'.", category_warning);
        return 20;
    }
    const char* number = text + 5;
    if (strcmp(number, "1.0") == 0)
        return 10;
    if (strcmp(number, "1.1") == 0)
        return 11;
    // Read by hand: the decimal point must not depend on the locale.
    double n = 0;
    // Reads an optional sign, an integer part (stopping once it reaches 1e9) and a fraction, by
    // hand.
    const char* p = number;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    for (; *p >= '0' && *p <= '9' && n < 1e9; p++)
        n = n * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (p++; *p >= '0' && *p <= '9'; p++, scale /= 10)
            n += (*p - '0') * scale;
    }
    if (negative)
        n = -n;
    // For example "HTTP/2" gives n = 2 and so 20, while "HTTP/0.9" gives 0.9 and so 0; the small
    // addition makes a value that lands just below 1 through rounding count as 1.
    return (n <= 0 || n + 0.000001 >= 1) ? 20 : 0;
}

// An empty value or any type that is not in the table gives http_content_other.
int vorn_http_data_processor_oline::content_type_code_of(const char* value) {
    for (const content_type_entry& entry : content_types)
        if (arg_equal(value, entry.name))
            return entry.code;
    return http_content_other;
}

int vorn_http_data_processor_oline::parse_chunk_size(const char* text, int64_t* size) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    int64_t value = 0;
    int digits = 0;
    // The limit is checked after every digit, so the value never grows past http_max_length * 16 +
    // 15 and cannot overflow. For example "1a;name=x" gives 26.
    for (int digit; is_hex_digit(*p, &digit); p++, digits++) {
        value = value * 16 + digit;
        if (value > http_max_length)
            return 0;
    }
    if (digits == 0)
        return 0;
    // Only blanks, then an extension after ";" or nothing, may follow the size: "0x10" is not a
    // last chunk of 0 with an extension "x10".
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != '\0' && *p != ';')
        return 0;
    *size = value;
    return 1;
}

// For example "200 OK" gives 200 and stops at the blank; "20x" and a word with no digits both give
// 0.
int vorn_http_data_processor_oline::parse_decimal_word(const char* word, int64_t limit,
                                                       int64_t* value) {
    int64_t n = 0;
    int digits = 0;
    for (; !is_word_end(*word); word++, digits++) {
        if (*word < '0' || *word > '9')
            return 0;
        n = n * 10 + (*word - '0');
        // Checking the limit after each digit keeps n bounded, so a long run of digits is refused
        // before it can overflow.
        if (n > limit)
            return 0;
    }
    if (digits == 0)
        return 0;
    *value = n;
    return 1;
}
