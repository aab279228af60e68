// The outgoing buffer: text waiting to be written to the game server on the next tick.
#pragma once

// Room for what the player can queue between two 20 ms ticks, a paste included.
constexpr int outgoing_buffer_size = 10000;

struct outgoing_buffer {
    char data[outgoing_buffer_size];
    int count = 0;

    void clear() { count = 0; }
    // Drops the first n bytes (they were written) and keeps the rest in order.
    void consume(int n);
};

// The one buffer of the game connection.
extern outgoing_buffer game_outgoing;

// Appends text; what does not fit is dropped and logged.
void append_outgoing_string(const char* text);
// Appends text and "\n". A line that does not fit is cut so that its "\n" still fits, so the
// cut line is never glued to the next one; the overflow is logged once.
void send_to_server(const char* text);
