// remote_manifest_reader: the publisher's gzip manifest inflated as it arrives, split into lines
// and parsed, with the inflated size, the entry count and every line bounded.
#include "http/remote_manifest_reader.h"

#include "util/debug_log.h"

#include <cstring>

namespace {

// Log categories of this file.
constexpr int category_inflate = 2;
constexpr int category_lines = 16;

// Given to parse_manifest_line as the source of every line this reader parses.
const char* const remote_source = "downloaded data";

} // namespace

remote_manifest_reader::remote_manifest_reader() {
    memset(&zs, 0, sizeof zs);
    // 15 bits of window, plus 32: a gzip or a zlib header is recognised by itself.
    zs_ready = inflateInit2(&zs, 47) == Z_OK;
    // A failed init makes feed and finish return 0 from the start, and the destructor calls
    // inflateEnd only when init succeeded.
    failed = !zs_ready;
}

remote_manifest_reader::~remote_manifest_reader() {
    if (zs_ready)
        inflateEnd(&zs);
    manifest_entry_free_list(head);
}

// Hands the parsed list to the caller, who then owns it. Clearing head and tail keeps the
// destructor from freeing that list, and entries restarts at zero.
manifest_entry* remote_manifest_reader::take_entries() {
    manifest_entry* list = head;
    head = tail = nullptr;
    entries = 0;
    return list;
}

// Returns 1 to go on and 0 to stop the whole manifest. An overlong line is dropped with a warning
// and does not stop it, a negative parse result stops it, and a parse result of 0 adds no entry
// and goes on.
int remote_manifest_reader::take_line() {
    const bool overlong = line_overlong;
    line_overlong = false;
    if (overlong) {
        vorn_client_debug_log_flagged(
            "Warning in http_fetch_remote_manifest_data, line longer than "
            "5999 characters dropped.",
            category_lines, log_module_manifest);
        line.clear();
        return 1;
    }
    // A line ended by CR LF is the same line.
    if (line.length > 0 && line.text[line.length - 1] == '\r')
        line.truncate(line.length - 1);
    manifest_entry* entry = nullptr;
    const int parsed = parse_manifest_line(line.c_str(), remote_source, &entry);
    line.clear();
    if (parsed < 0)
        return 0;
    if (parsed == 0)
        return 1;
    // The cap is checked before linking, so the list never holds more than
    // remote_manifest_max_entries. The entry just parsed is freed because it will not be linked.
    if (entries >= remote_manifest_max_entries) {
        manifest_entry_free(entry);
        vorn_client_debug_log_flagged("Error in http_fetch_remote_manifest_data, more than 200000 "
                                      "entries.",
                                      category_inflate, log_module_manifest);
        return 0;
    }
    if (tail)
        tail->next = entry;
    else
        head = entry;
    tail = entry;
    entries++;
    return 1;
}

// Bytes gather in line until a newline, and the text stays NUL-terminated after each byte. Bytes
// past remote_manifest_line_max are dropped and the line is only marked overlong, so the buffer
// never grows past its limit and take_line discards the line at its newline.
int remote_manifest_reader::split(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; i++) {
        if (bytes[i] == '\n') {
            if (!take_line())
                return 0;
        } else if (line.length < remote_manifest_line_max) {
            line.text[line.length++] = bytes[i];
            line.text[line.length] = 0;
        } else {
            line_overlong = true;
        }
    }
    return 1;
}

int remote_manifest_reader::feed(const char* bytes, int length) {
    if (failed)
        return 0;
    if (stream_ended || length <= 0)
        return 1; // bytes after the end of the compressed stream are not part of it
    // One output block serves every reader on a thread. Its bytes are split into lines before feed
    // returns, so nothing in it is carried from one call to the next.
    static thread_local unsigned char out[remote_manifest_inflate_block];
    zs.next_in = (Bytef*)bytes;
    zs.avail_in = (uInt)length;
    for (;;) {
        zs.next_out = out;
        zs.avail_out = sizeof out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR is not treated as a failure here. Any other error marks the reader failed,
        // so later feed and finish calls return 0.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            vorn_client_debug_log_flagged("Error in http_fetch_remote_manifest_data::download_data_"
                                          "callback(), ZLip inflate failed?",
                                          category_inflate, log_module_manifest);
            failed = true;
            return 0;
        }
        const size_t produced = sizeof out - zs.avail_out;
        inflated_bytes += (int64_t)produced;
        // The limit is checked after each block, so the inflated total can pass it by at most one
        // block before the reader refuses.
        if (inflated_bytes > remote_manifest_max_inflated) {
            vorn_client_debug_log_flagged("Error in http_fetch_remote_manifest_data, manifest "
                                          "inflates past 16 MB, refused.",
                                          category_inflate, log_module_manifest);
            failed = true;
            return 0;
        }
        if (!split((const char*)out, produced)) {
            failed = true;
            return 0;
        }
        if (rc == Z_STREAM_END) {
            stream_ended = true;
            return 1;
        }
        // Z_BUF_ERROR: no progress was possible, so zlib needs more input.
        if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0))
            return 1;
    }
}

// Must follow the last feed. It fails when the compressed stream never reached its end, and it
// parses a final line that had no newline.
int remote_manifest_reader::finish() {
    if (failed)
        return 0;
    if (!stream_ended) {
        vorn_client_debug_log_flagged("Error in http_fetch_remote_manifest_data, transfer ended "
                                      "before the end of the compressed manifest.",
                                      category_inflate, log_module_manifest);
        failed = true;
        return 0;
    }
    // line_overlong counts as well, so an unterminated overlong last line still gets its warning.
    if ((line.length > 0 || line_overlong) && !take_line()) {
        failed = true;
        return 0;
    }
    return 1;
}
