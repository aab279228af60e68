// The outgoing buffer of the game connection.
#include "net/outgoing_buffer.h"

#include "util/debug_log.h"

#include <cstring>

outgoing_buffer game_outgoing;

void outgoing_buffer::consume(int n) {
    if (n <= 0)
        return;
    if (n >= count) {
        count = 0;
        return;
    }
    memmove(data, data + n, (size_t)(count - n));
    count -= n;
}

namespace {

// Copies as much of text as fits in room bytes; true when all of it fitted.
bool append_bytes(const char* text, int room) {
    int free_space = outgoing_buffer_size - game_outgoing.count;
    if (room > free_space)
        room = free_space;
    size_t len = strlen(text);
    size_t n = len < (size_t)room ? len : (size_t)(room < 0 ? 0 : room);
    memcpy(game_outgoing.data + game_outgoing.count, text, n);
    game_outgoing.count += (int)n;
    return n == len;
}

void log_overflow() {
    vorn_log_if(log_warnings,
                "Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
}

} // namespace

void append_outgoing_string(const char* text) {
    if (!text)
        return;
    if (!append_bytes(text, outgoing_buffer_size))
        log_overflow();
}

void send_to_server(const char* text) {
    if (!text)
        text = "";
    const int free_space = outgoing_buffer_size - game_outgoing.count;
    if (free_space <= 0) {
        log_overflow();
        return;
    }
    // Keep one byte for the line's end.
    if (!append_bytes(text, free_space - 1))
        log_overflow();
    append_bytes("\n", 1);
}
