// safe_strcpy and fget_line: the bounded copy and the line reader of every text file.
#include "util/string_utils.h"

#include "util/debug_log.h"
#include "util/fixed_string.h"

#include <cstring>

int safe_strcpy(char* dest, const char* src, int dest_size) {
    if (!dest) {
        vorn_client_debug_log_flagged("Error in safe_strcpy(), NULL dest.", 4, log_module_support);
        return 0;
    }
    if (dest_size <= 0) {
        vorn_client_debug_log_flagged("Error in safe_strcpy(), dest too short.", 4,
                                      log_module_support);
        return 0;
    }
    if (!src) {
        dest[0] = 0;
        vorn_client_debug_log_flagged("Error in safe_strcpy(), NULL src.", 4, log_module_support);
        return 0;
    }
    const size_t n = strnlen(src, (size_t)dest_size);
    if (n < (size_t)dest_size) {
        memcpy(dest, src, n + 1);
        return 1;
    }
    memcpy(dest, src, (size_t)dest_size - 1);
    dest[dest_size - 1] = 0;
    fixed_string message("Error in safe_strcpy(), src overflow. String was: ->");
    message.append(src);
    message.append("<-");
    vorn_client_debug_log_flagged(message.c_str(), 4, log_module_support);
    return 0;
}

namespace {

inline bool ends_line(int c) {
    return c == '\n' || c == 0 || c == EOF;
}

int report_overflow(char* buf, int stored) {
    vorn_client_debug_log_flagged("Warning in fget_line(), string overflow.  String was:", 2,
                                  log_module_support);
    vorn_client_debug_log_flagged(buf, 2, log_module_support);
    return stored + 1;
}

} // namespace

int fget_line(FILE* stream, char* buf, int size) {
    if (!stream || !buf) {
        vorn_client_debug_log_flagged("Error in fget_line(), NULL argument.", 4,
                                      log_module_support);
        return 0;
    }
    int c = fgetc(stream);
    if (c == EOF)
        return 0;
    if (size < 2) {
        // No room for even one character: the character read is dropped and the call counts
        // as an overflow, so a caller with a broken size still makes progress through the file.
        if (size == 1)
            buf[0] = 0;
        char empty[1] = {0};
        return report_overflow(size == 1 ? buf : empty, 0);
    }
    int stored = 0;
    while (!ends_line(c)) {
        if (c != '\r') {
            if (stored == size - 1) {
                // A further character of the line does not fit: it is consumed and lost, the
                // rest of the line stays for the next call.
                buf[stored] = 0;
                return report_overflow(buf, stored);
            }
            buf[stored++] = (char)c;
        }
        c = fgetc(stream);
    }
    buf[stored] = 0;
    return stored + 1;
}
