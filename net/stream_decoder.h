// stream_decoder: splits the game server's byte stream into text runs, telnet ECHO switches and
// tagged messages. Its state survives between chunks.
#pragma once

// Where the decoder's output goes.
class decoder_sink {
  public:
    virtual ~decoder_sink() = default;
    virtual void begin_chunk() = 0;
    virtual void end_chunk() = 0;
    virtual void text_run(const char* bytes, int length) = 0;
    virtual void tagged_data(const char* name, const char* data, int length) = 0;
    virtual void set_hidden_mode() = 0; // the server stopped echoing: a password follows
    virtual void set_normal_mode() = 0;
    virtual void beep() = 0;
};

class stream_decoder {
  public:
    enum state {
        text_state = 1,
        telnet_command_state = 10,
        telnet_option_state = 11,
        tag_escape_state = 20,
        start_tag_name_state = 21,
        end_tag_name_state = 22,
        tag_data_state = 23,
        bare_tag_name_state = 30,
    };

    // A tag name holds at most 63 characters; the 64th aborts the tag.
    static constexpr int tag_name_size = 65;
    static constexpr int max_tag_name = 63;
    // A payload holds at most 14999 bytes; the 15000th discards it.
    static constexpr int tag_data_size = 15000;
    static constexpr int max_tag_data = tag_data_size - 1;
    // Text is handed on in runs of at most this many bytes.
    static constexpr int text_run_size = 2560;
    // The semicolon warning quotes at most this much of the rest of the chunk.
    static constexpr int max_quoted_chunk = 5999;

    static constexpr unsigned char IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254;
    static constexpr unsigned char TELOPT_ECHO = 1, BEL = 7;

    stream_decoder() { reset(); }

    // Decodes one chunk, bracketed by begin_chunk and end_chunk.
    void process(const char* bytes, int length, decoder_sink& sink);
    // Back to text with no open tag (the payload buffer is left alone).
    void reset();

    int get_state() const { return current; }
    const char* open_tag() const { return start_name; }

  private:
    void store_name_byte(char* name, unsigned char c, const char* marker);

    int current;
    unsigned char telnet_command;
    char start_name[tag_name_size];
    char end_name[tag_name_size];
    int tag_position;
    char tag_data[tag_data_size];
};

// Where a text run goes: while the channel divert is on, to the channel window and, when the
// channel window is off or duplicates its text, also to the main text window; otherwise to the
// current text target.
struct text_destinations {
    bool channel = false;
    bool main_window = false;
    bool current_target = false;
};

inline text_destinations route_text_run(bool channel_divert, bool channel_window_enabled,
                                        bool channel_dupe) {
    text_destinations d;
    if (channel_divert) {
        d.channel = true;
        d.main_window = !channel_window_enabled || channel_dupe;
    } else {
        d.current_target = true;
    }
    return d;
}
