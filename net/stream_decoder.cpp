// stream_decoder: the byte-at-a-time state machine of the incoming game stream.
#include "net/stream_decoder.h"

#include "util/debug_log.h"

#include <cstring>

namespace {

// The text run of one call: bytes waiting to be handed to the sink.
struct text_run {
    // One spare byte lets flush terminate a run that holds a full text_run_size bytes.
    char bytes[stream_decoder::text_run_size + 1];
    int count = 0;

    void flush(decoder_sink& sink) {
        if (count == 0)
            return;
        bytes[count] = 0;
        sink.text_run(bytes, count);
        count = 0;
    }
    void add(char c, decoder_sink& sink) {
        bytes[count++] = c;
        // A full run is handed on at once, so count never passes text_run_size before the next
        // add.
        if (count == stream_decoder::text_run_size)
            flush(sink);
    }
    // Up to length bytes from text, as far as the run has room; returns how many it took.
    int add_span(const char* text, int length, decoder_sink& sink) {
        const int room = stream_decoder::text_run_size - count;
        const int n = length < room ? length : room;
        memcpy(bytes + count, text, (size_t)n);
        count += n;
        if (count == stream_decoder::text_run_size)
            flush(sink);
        return n;
    }
};

// Bytes of text that mean nothing to the decoder itself.
bool plain_text_byte(unsigned char c) {
    // Bytes other than IAC, BEL and ';' can be copied in bulk; each of those three changes state
    // or calls the sink.
    return c != stream_decoder::IAC && c != stream_decoder::BEL && c != ';';
}

} // namespace

// One more byte of a tag name; a name that reaches 64 bytes aborts the tag.
void stream_decoder::store_name_byte(char* name, unsigned char c, const char* marker) {
    // For the 64th byte, tag_position goes from 63 to 64, the terminator lands in the last slot
    // (index 64) and the tag falls back to text.
    name[tag_position++] = (char)c;
    name[tag_position] = 0;
    if (tag_position > max_tag_name) {
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::process_socket_data(), %s tag '%s' too long?\n", marker,
                    name);
        name[0] = 0;
        tag_position = 0;
        current = text_state;
    }
}

// tag_position is not reset here; every tag entry in process sets it to 0 first.
void stream_decoder::reset() {
    current = text_state;
    start_name[0] = 0;
    end_name[0] = 0;
}

// The run is local, so each call hands on all its text before end_chunk, while tag names, payload
// and state are members and carry a tag split across chunks into the next call.
void stream_decoder::process(const char* bytes, int length, decoder_sink& sink) {
    sink.begin_chunk();
    text_run run;
    for (int i = 0; i < length; i++) {
        const unsigned char c = (unsigned char)bytes[i];
        switch (current) {
        case text_state:
            if (c == IAC) {
                run.flush(sink);
                current = telnet_command_state;
            } else if (c == BEL) {
                // The beep reaches the sink before any text still waiting in the run.
                sink.beep();
            } else if (c == ';') {
                run.flush(sink);
                current = tag_escape_state;
            } else {
                // Text up to the next byte the decoder acts on is taken as a span.
                int end = i + 1;
                while (end < length && plain_text_byte((unsigned char)bytes[end]))
                    end++;
                // add_span returns how many bytes it took and the loop adds one more, so i ends on
                // the last byte taken. With 2558 bytes in the run and a span of 5, two are taken,
                // the run is flushed, and the next pass takes the remaining three.
                i += run.add_span(bytes + i, end - i, sink) - 1;
            }
            break;

        case telnet_command_state:
            telnet_command = c;
            // Any other command after IAC, a second IAC included, is consumed as that one byte and
            // text resumes.
            current =
                (c == WILL || c == WONT || c == DO || c == DONT) ? telnet_option_state : text_state;
            break;

        case telnet_option_state:
            if (c == TELOPT_ECHO) {
                run.flush(sink);
                if (telnet_command == DONT) {
                    // The newline is queued after the flush, so the sink sees it in a later run,
                    // after set_hidden_mode.
                    run.add('\n', sink);
                    sink.set_hidden_mode();
                } else if (telnet_command == DO) {
                    sink.set_normal_mode();
                }
            }
            current = text_state;
            break;

        case tag_escape_state:
            // Two semicolons stand for one literal ';' in the text.
            if (c == ';') {
                run.add(';', sink);
                current = text_state;
            } else if (c == 't' || c == 's') {
                if (start_name[0])
                    vorn_log_if(log_warnings,
                                "Warning in vorn_mw::process_socket_data(), double start tags?  "
                                "Previous was '%s'.\n",
                                start_name);
                start_name[0] = 0;
                end_name[0] = 0;
                tag_position = 0;
                // ';t' opens a bare tag and ';s' a tag with a payload; both start with empty
                // names.
                current = c == 't' ? bare_tag_name_state : start_tag_name_state;
            } else if (c == 'e') {
                if (end_name[0])
                    vorn_log_if(log_warnings,
                                "Warning in vorn_mw::process_socket_data(), double end tags?  "
                                "Previous was '%s'.\n",
                                end_name);
                if (!start_name[0])
                    vorn_log_if(log_warnings,
                                "Warning in vorn_mw::process_socket_data(), end tag '%s' without "
                                "start tag.\n",
                                end_name);
                tag_position = 0;
                end_name[0] = 0;
                current = end_tag_name_state;
            } else {
                current = text_state;
                const int rest = length - i < max_quoted_chunk ? length - i : max_quoted_chunk;
                vorn_log_if(log_warnings,
                            "Warning in vorn_mw::process_socket_data(), semicolon found?\n");
                vorn_log_if(log_warnings, "Current string data ->%.*s<-\n", rest, bytes + i);
                // Any other byte after ';' is kept as text together with the semicolon.
                run.add(';', sink);
                run.add((char)c, sink);
            }
            break;

        case start_tag_name_state:
            if (c == ';') {
                tag_position = 0;
                // The name's closing ';' starts the payload, so ";shp;10 20;ehp;" gives the name
                // "hp" and the payload "10 20".
                current = tag_data_state;
            } else {
                store_name_byte(start_name, c, "kxs");
            }
            break;

        case tag_data_state:
            if (c == ';') {
                tag_data[tag_position] = 0;
                sink.tagged_data(start_name, tag_data, tag_position);
                // The payload's ';' is read as the start of another escape, where the 'e' of
                // ";ehp;" opens the end tag.
                current = tag_escape_state;
            } else if (c != 13) {
                tag_data[tag_position++] = (char)c;
                // Writing index 14999 makes tag_position 15000, which discards the payload; the
                // terminator written on ';' therefore always fits.
                if (tag_position > max_tag_data) {
                    vorn_log_if(log_warnings, "Warning in vorn_mw::process_socket_data(), tagged "
                                              "data was too long, discarding.\n");
                    tag_data[0] = 0;
                    end_name[0] = 0;
                    tag_position = 0;
                    current = text_state;
                }
            }
            break;

        case end_tag_name_state:
            if (c == ';') {
                current = text_state;
                // A mismatch is only logged; both names are cleared either way.
                if (strcmp(end_name, start_name) != 0)
                    vorn_log_if(log_warnings,
                                "Warning vorn_mw::process_socket_data(), kxe tag '%s' does not "
                                "match kxs tag '%s'.\n",
                                end_name, start_name);
                tag_position = 0;
                start_name[0] = 0;
                end_name[0] = 0;
            } else {
                store_name_byte(end_name, c, "kxe");
            }
            break;

        case bare_tag_name_state:
            if (c == ';') {
                // A bare tag such as ";tcombat;" reaches the sink as its name with an empty
                // payload.
                sink.tagged_data(start_name, "", 0);
                start_name[0] = 0;
                tag_position = 0;
                current = text_state;
            } else {
                store_name_byte(start_name, c, "kxt");
            }
            break;

        default:
            current = text_state;
            break;
        }
    }
    run.flush(sink);
    sink.end_chunk();
}
