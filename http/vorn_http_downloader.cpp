// The HTTP downloader: connect, send one GET, read the answer until it is complete, within a time
// limit without bytes, an overall deadline and a size limit.
#include "http/vorn_http_downloader.h"

#include "util/debug_log.h"

#include <arpa/inet.h>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Log categories of this file.
constexpr int category_error = 2;
constexpr int category_usage = 4;
constexpr int category_connect = 128;

// Every message of this file goes out under the downloader's module, and the category says which
// kind of message it is.
void log_message(const char* message, int category) {
    vorn_client_debug_log_flagged(message, category, log_module_downloader);
}

// Joins prefix, text and suffix into one message, so a file name can sit in the middle of a fixed
// wording.
void log_text(const char* prefix, const char* text, const char* suffix, int category) {
    fixed_string message(prefix);
    message.append(text);
    message.append(suffix);
    log_message(message.c_str(), category);
}

// Milliseconds from the monotonic clock, so a change of the wall clock neither shortens nor
// stretches the time limits; only differences of these values mean anything.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// Starts with no address, no file and no callbacks, with the default limits, and with -1 as the
// expected length, which stands for no announced length.
vorn_http_downloader::vorn_http_downloader(http_transport& transport)
    : use_tls(false), port(0), server_address(0), address_set(false), output_file(nullptr),
      created_file(false), expected_length(-1), received(0), status_code(0), socket(transport),
      data_callback(nullptr), progress_callback(nullptr), user_data(nullptr),
      idle_limit_ms(http_idle_limit_ms), deadline_ms(http_transfer_deadline_ms),
      size_limit(http_default_size_limit) {}

// Closes a file still open here without removing it; the transport is only closed, not owned.
vorn_http_downloader::~vorn_http_downloader() {
    if (output_file)
        fclose(output_file);
    socket.close();
    processor.release();
}

// A zero or negative limit becomes 1 ms, so no limit can be switched off; check_time then fails
// almost at once.
void vorn_http_downloader::set_time_limits(int idle_ms, int whole_ms) {
    idle_limit_ms = idle_ms > 0 ? idle_ms : 1;
    deadline_ms = whole_ms > 0 ? whole_ms : 1;
}

int vorn_http_downloader::parse_dotted_quad(const char* text, uint32_t* address) {
    if (!text)
        return 0;
    int dots = 0, digits = 0, part_digits = 0;
    uint32_t part = 0, value = 0;
    for (const char* p = text;; p++) {
        if (*p >= '0' && *p <= '9') {
            part = part * 10 + (uint32_t)(*p - '0');
            // A part over 255 fails at once, before a further digit could overflow it; leading
            // zeros count toward the digits, so "0001.2.3.4" passes with seven.
            if (++part_digits > 12 || part > 255)
                return 0;
            digits++;
        } else if (*p == '.' || *p == 0) {
            if (part_digits == 0)
                return 0;
            value = (value << 8) | part;
            part = 0;
            part_digits = 0;
            if (*p == 0)
                break;
            // A fourth dot fails here, before the end of the text is reached.
            if (++dots > 3)
                return 0;
        } else {
            return 0;
        }
    }
    // Three dots with four non-empty parts already mean at least four digits; the upper bound
    // rejects long runs of leading zeros.
    if (dots != 3 || digits < 4 || digits > 12)
        return 0;
    *address = htonl(value);
    return 1;
}

// Cleared first, so a host that fails to resolve leaves no address from an earlier call, and
// transfer then refuses to connect.
int vorn_http_downloader::set_connection(const char* host, int port_number, bool tls) {
    if (!host) {
        log_message("Error in vorn_http_downloader::set_connection(), NULL host name.",
                    category_usage);
        return 0;
    }
    port = port_number;
    use_tls = tls;
    address_set = false;
    uint32_t address = 0;
    // A dotted quad never goes through the resolver.
    if (parse_dotted_quad(host, &address)) {
        server_address = address;
        address_set = true;
        return 1;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // Only IPv4 is asked for, since server_address holds one 32-bit address; the first result is
    // taken, already in network byte order.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    server_address = ((const sockaddr_in*)found->ai_addr)->sin_addr.s_addr;
    address_set = true;
    freeaddrinfo(found);
    return 1;
}

// A data callback already set would win over the file in callback_message_received, so a file
// download is refused rather than silently sent to the callback.
int vorn_http_downloader::download(const char* host, const char* path, const char* file) {
    if (!host) {
        log_message("Error in vorn_http_downloader::download(), NULL host.", category_usage);
        return 0;
    }
    if (!path) {
        log_message("Error in vorn_http_downloader::download(), NULL path.", category_usage);
        return 0;
    }
    if (!file) {
        log_message("Error in vorn_http_downloader::download(), NULL destination file name.",
                    category_usage);
        return 0;
    }
    if (data_callback) {
        log_message("Error in vorn_http_downloader::download(), attempt to do file based "
                    "download after setting data callback.",
                    category_usage);
        return 0;
    }
    // The name stays stored, so a later two-argument download writes to the same file.
    destination.assign(file);
    return download(host, path);
}

// Needs a destination stored by an earlier file download, or a data callback; with both, the
// callback gets the body.
int vorn_http_downloader::download(const char* host, const char* path) {
    if (destination.empty() && !data_callback) {
        log_message("Error in vorn_http_downloader::download(), NULL destination file name and "
                    "NULL download data callback.",
                    category_usage);
        return 0;
    }
    if (!host) {
        log_message("Error in vorn_http_downloader::download(), NULL host.", category_usage);
        return 0;
    }
    if (!path) {
        log_message("Error in vorn_http_downloader::download(), NULL path.", category_usage);
        return 0;
    }
    return transfer(host, path);
}

int vorn_http_downloader::transfer(const char* host, const char* path) {
    // One start time bounds the connect, the request and the response together under deadline_ms.
    const int64_t start = now_ms();
    // Reset for each transfer, so the getters report only this one.
    received = 0;
    expected_length = -1;
    status_code = 0;
    created_file = false;

    socket.set_tls(use_tls);
    // The connect may not outlast the whole deadline: with a 2000 ms deadline it gets 2000 ms, not
    // 5000.
    const int connect_ms =
        deadline_ms < http_connect_timeout_ms ? deadline_ms : http_connect_timeout_ms;
    if (!address_set || socket.connect(server_address, port, connect_ms) != 1) {
        log_message("Error in vorn_http_downloader::download(), connect failed.", category_connect);
        socket.close();
        return 0;
    }

    processor.reset();
    // The processor calls back into this object through the static callbacks, with this as their
    // user pointer.
    processor.set_callbacks(this, callback_message_received, callback_content_data_received,
                            callback_message_complete, callback_connection_finished,
                            callback_content_body_get_tx_data);
    processor.set_force_close(true);
    int result = 0;
    // The request is sent in full before any response is read; a failed send leaves result at 0.
    if (!processor.start_http_GET(host, path))
        log_message("Error in vorn_http_downloader::download(), unable to start HTTP GET?",
                    category_error);
    else if (send_request(start))
        result = receive_response(start);

    // When the file is still open here because the complete callback did not close it, a failed
    // flush or close turns success into failure.
    if (result > 0 && output_file && close_output_file() < 0)
        result = 0;
    // Result -2 keeps the file but the caller still gets 0.
    processor.release();
    socket.close();
    // A file that did not arrive whole is removed, so nobody takes it for good; the one case that
    // says it keeps the file has received every announced byte.
    if (result <= 0 && result != -2)
        discard_output_file();
    else if (output_file) {
        fclose(output_file);
        output_file = nullptr;
    }
    // Only a positive result counts as success.
    return result > 0 ? 1 : 0;
}

// Both limits are checked before every wait. Example: a 1800000 ms deadline with 1799000 ms gone
// leaves 1000; a 60000 ms idle limit with 2000 ms since the last byte leaves 58000; the wait is
// min(5000, 1000, 58000) = 1000 ms, so it ends at the deadline.
int vorn_http_downloader::check_time(int64_t start_ms, int64_t last_progress_ms, int* wait_ms) {
    const int64_t now = now_ms();
    const int64_t whole_left = deadline_ms - (now - start_ms);
    const int64_t idle_left = idle_limit_ms - (now - last_progress_ms);
    char message[160];
    if (whole_left <= 0) {
        snprintf(message, sizeof message,
                 "Error in vorn_http_downloader::download(), transfer took longer than %d ms, "
                 "giving up.",
                 deadline_ms);
        log_message(message, category_error);
        return 0;
    }
    if (idle_left <= 0) {
        snprintf(message, sizeof message,
                 "Error in vorn_http_downloader::download(), no data for %d ms, giving up.",
                 idle_limit_ms);
        log_message(message, category_error);
        return 0;
    }
    // Waits are capped at http_io_wait_ms, so the limits are checked again at least that often.
    int64_t wait = http_io_wait_ms;
    if (whole_left < wait)
        wait = whole_left;
    if (idle_left < wait)
        wait = idle_left;
    *wait_ms = (int)wait;
    return 1;
}

// Pulls request bytes from the processor one block at a time until it has none left; each block is
// written in pieces, since a write may take only part of it.
int vorn_http_downloader::send_request(int64_t start_ms) {
    char block[http_block_bytes];
    int64_t last_progress = now_ms();
    while (socket.is_connected()) {
        const int n = processor.get_data_to_send(block, (int)sizeof block);
        if (n <= 0)
            break;
        for (int offset = 0; offset < n;) {
            int wait = 0;
            if (!check_time(start_ms, last_progress, &wait))
                return 0;
            const int written = socket.write(block + offset, n - offset, wait);
            if (written < 0) {
                log_message("Error in vorn_http_downloader::download(), blocking write failed.",
                            category_error);
                return 0;
            }
            // A write of zero bytes is not progress, so a peer that takes nothing runs into the
            // idle limit.
            if (written > 0)
                last_progress = now_ms();
            offset += written;
        }
    }
    return 1;
}

// 1 success, 0 failure, -2 failure that keeps the file.
int vorn_http_downloader::receive_response(int64_t start_ms) {
    // The bytes are handed to the processor at once and not kept here.
    char block[http_block_bytes];
    int64_t last_progress = now_ms();
    for (;;) {
        // Checked before each read, so a complete response stops the reading even while the
        // connection stays open.
        if (processor.is_message_complete())
            return 1;
        // The socket may have been closed by callback_connection_finished; the processor decides
        // whether that close ended the message.
        if (!socket.is_connected()) {
            if (processor.connection_closed())
                return 1;
            log_message("Error in vorn_http_downloader::download(), connection closed before the "
                        "whole response arrived.",
                        category_error);
            return 0;
        }
        int wait = 0;
        if (!check_time(start_ms, last_progress, &wait))
            return 0;
        const int n = socket.read(block, (int)sizeof block, wait);
        if (n > 0) {
            last_progress = now_ms();
            if (processor.process_received_data(block, n) < 0) {
                log_message("Error in vorn_http_downloader::download(), http data fetch failed.",
                            category_error);
                return 0;
            }
            continue;
        }
        // A wait that ended with no bytes; the next check_time decides whether to go on.
        if (n == 0)
            continue;
        if (socket.last_error() == 0) {
            // An orderly close ends a body of unannounced length; any other response it cuts
            // short is a failure.
            if (processor.connection_closed())
                return 1;
            if (processor.has_failed())
                log_message("Error in vorn_http_downloader::download(), http data fetch failed.",
                            category_error);
            else
                log_message("Error in vorn_http_downloader::download(), connection closed before "
                            "the whole response arrived.",
                            category_error);
            return 0;
        }
        // With no announced length, expected_length is -1 and received never equals it, so such a
        // body is never kept after a read error.
        const bool all = received == expected_length;
        // With a progress callback set, a failed read always fails the transfer, even when every
        // byte arrived.
        if (progress_callback) {
            log_message(all ? "Error in vorn_http_downloader::download(), blocking read failed but "
                              "all data received."
                            : "Error in vorn_http_downloader::download(), blocking read failed, "
                              "not all bytes read.",
                        category_error);
            return 0;
        }
        if (all) {
            log_message("Error in vorn_http_downloader::download(), blocking read failed but file "
                        "seems ok.  Keeping file.",
                        category_error);
            return -2;
        }
        log_message("Error in vorn_http_downloader::download(), blocking read failed, unknown "
                    "file state.  Deleting file.",
                    category_error);
        return 0;
    }
}

// The member is cleared before closing, so the complete callback and transfer never close the same
// FILE twice; with no file open it returns 1.
int vorn_http_downloader::close_output_file() {
    FILE* file = output_file;
    output_file = nullptr;
    if (!file)
        return 1;
    // The flush and ferror catch write errors that fwrite left in the buffer; they and fclose must
    // all succeed.
    const bool flushed = fflush(file) == 0 && !ferror(file);
    const bool closed = fclose(file) == 0;
    if (flushed && closed)
        return 1;
    log_text("Warning in vorn_http_downloader::callback_message_complete(), unable to write all "
             "data to disk for '",
             destination.c_str(), "'.  Bailing.", category_error);
    return -1;
}

// created_file limits removal to a file this transfer opened; a failure before the response header
// leaves an existing file of that name untouched.
void vorn_http_downloader::discard_output_file() {
    if (output_file) {
        fclose(output_file);
        output_file = nullptr;
    }
    if (!created_file)
        return;
    created_file = false;
    // Only a regular file is removed: a destination such as a device is never unlinked.
    struct stat info;
    if (lstat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        unlink(destination.c_str());
}

// Runs once the status line and headers are parsed, before any body byte; returning 0 aborts the
// transfer.
int vorn_http_downloader::callback_message_received(void* user, vorn_http_data_processor_oline* p) {
    vorn_http_downloader* d = (vorn_http_downloader*)user;
    d->received = 0;
    d->expected_length = p->get_content_length();
    d->status_code = p->get_status_code();
    // The data callback takes priority over a stored destination.
    const bool to_file = !d->destination.empty() && !d->data_callback;
    if (!to_file && !d->data_callback) {
        log_message("Error in vorn_http_downloader::callback_message_received(), NULL destination "
                    "file name and NULL download data callback.",
                    category_usage);
        return 0;
    }
    if (d->status_code != 200) {
        if (to_file)
            log_text("Warning in vorn_http_downloader::callback_message_received(), download "
                     "failed for file '",
                     d->destination.c_str(), "'.  Aborting download.", category_error);
        else
            log_message("Warning in vorn_http_downloader::callback_message_received(), download "
                        "failed in callback mode.",
                        category_error);
        return 0;
    }
    // An absent length (-1) never exceeds the limit here; such a body is bounded as it arrives
    // instead.
    if (d->expected_length > d->size_limit) {
        char message[200];
        snprintf(message, sizeof message,
                 "Warning in vorn_http_downloader::callback_message_received(), %lld bytes "
                 "announced, more than the limit of %lld.  Aborting download.",
                 (long long)d->expected_length, (long long)d->size_limit);
        log_message(message, category_error);
        return 0;
    }
    if (to_file) {
        // Mode "wb" truncates any existing file at once, so from here on a failure must remove it,
        // which created_file allows.
        d->output_file = fopen(d->destination.c_str(), "wb");
        if (!d->output_file) {
            log_text("Warning in vorn_http_downloader::callback_message_received(), unable to "
                     "open output file '",
                     d->destination.c_str(), "'.  Aborting download.", category_error);
            return 0;
        }
        d->created_file = true;
    }
    return 1;
}

// Called for each piece of body; returning 0 stops the transfer, and so does an empty piece.
int vorn_http_downloader::callback_content_data_received(void* user,
                                                         vorn_http_data_processor_oline*,
                                                         const char* bytes, int length) {
    vorn_http_downloader* d = (vorn_http_downloader*)user;
    if (length <= 0)
        return 0;
    // Checked before the bytes are used, so a block crossing the limit is dropped whole. Example:
    // limit 100, 96 received, a block of 8: 104 > 100 fails, leaving 96 bytes taken.
    if (d->received + length > d->size_limit) {
        char message[200];
        snprintf(message, sizeof message,
                 "Warning in vorn_http_downloader::callback_content_data_received(), more than "
                 "%lld bytes received.  Bailing.",
                 (long long)d->size_limit);
        log_message(message, category_error);
        return 0;
    }
    // The first block first reports 0 bytes, so the owner learns of the start and the announced
    // length.
    if (d->received == 0 && d->progress_callback)
        d->progress_callback(d->user_data, 0, d->expected_length);
    if (d->data_callback) {
        if (!d->data_callback(d->user_data, bytes, length))
            return 0;
    } else if (!d->output_file ||
               fwrite(bytes, 1, (size_t)length, d->output_file) != (size_t)length) {
        log_message("Warning in vorn_http_downloader::callback_content_data_received(), unable "
                    "to write all data to disk.  Bailing.",
                    category_error);
        return 0;
    }
    // Counted only after the bytes were taken, so received matches what reached the file or the
    // callback.
    d->received += length;
    if (d->progress_callback)
        d->progress_callback(d->user_data, d->received, d->expected_length);
    return 1;
}

// Closes the file as soon as the message completes, so a disk error fails the transfer; the later
// close_output_file in transfer then finds nothing open.
int vorn_http_downloader::callback_message_complete(void* user, vorn_http_data_processor_oline*) {
    vorn_http_downloader* d = (vorn_http_downloader*)user;
    return d->close_output_file() < 0 ? 0 : 1;
}

// Closing here lets receive_response see the closed socket and ask the processor whether the close
// ended the message.
void vorn_http_downloader::callback_connection_finished(void* user,
                                                        vorn_http_data_processor_oline*) {
    ((vorn_http_downloader*)user)->socket.close();
}

// A GET carries no body, so a request for body bytes gets -1.
int vorn_http_downloader::callback_content_body_get_tx_data(void*, vorn_http_data_processor_oline*,
                                                            char*, int) {
    log_message("Error in vorn_http_downloader::callback_content_body_get_tx_data(), this "
                "callback should never be invoked.",
                category_usage);
    return -1;
}
