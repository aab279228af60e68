// text_path: the server's stream from received bytes to the panes (the decoder, the router of
// text runs and the receivers of tagged messages) and the client's own messages in the main text
// window.
#pragma once

#include "app/text_router.h"
#include "net/stream_decoder.h"
#include "net/tag_dispatcher.h"
#include "net/tag_sinks.h"
#include "util/fixed_string.h"

class vorn_line_edit;
class vorn_main_window;

class text_path : private decoder_sink {
  public:
    explicit text_path(setting_reader settings) : routing(std::move(settings)) {}

    // The main text window and the input line, once they exist: the client's messages and the
    // server's text go to the one, the echo switches and a session's phases to the other.
    void set_main_window(vorn_main_window* window);
    void set_input_line(vorn_line_edit* edit) { input_line = edit; }
    vorn_main_window* main_window() const { return main; }
    vorn_line_edit* line_edit() const { return input_line; }

    // Received bytes: the stream decoder's entry point.
    void process_socket_data(const char* data, int length) { decoder.process(data, length, *this); }
    // Every tagged message, by name.
    void process_tagged_data(const char* name, const char* data, int length) {
        ::process_tagged_data(name, data, length, tag_receivers);
    }
    // A new connection, a closed one or a client message starts the stream's state afresh.
    void reset_decoder() { decoder.reset(); }

    // The prologue of every message the client writes into the main text window.
    void begin_client_message();
    // Text the client itself shows in the main text window, and its colors.
    void write_main_text(const char* text);
    void set_ansi_codes(int attribute, int color_code);
    // Text shown on the next tick, for callers that must not write into the pane themselves.
    void queue_message(const char* text);
    // The tick: what was queued goes into the main text window as one client message.
    void show_queued_messages();
    bool has_queued_messages() const { return pending_message_flag; }

    // The input line across a session: the history of the phase it enters, and the typing shown
    // again where the server may have hidden it (a login, the connection's end).
    void input_line_phase(int history_set, bool show_typing);

    text_router& router() { return routing; }
    const text_router& router() const { return routing; }
    // The receivers of tagged messages; a panel puts its own in when it is created.
    tag_sinks& sinks() { return tag_receivers; }

  private:
    // decoder_sink. A chunk only marks the panes its text reached; the tick repaints each of them
    // once after reading the socket (flush_received_text), however many chunks came.
    void begin_chunk() override {}
    void end_chunk() override {}
    void text_run(const char* bytes, int length) override { routing.text_run(bytes, length); }
    void tagged_data(const char* name, const char* data, int length) override {
        process_tagged_data(name, data, length);
    }
    void set_hidden_mode() override;
    void set_normal_mode() override;
    void beep() override;

    vorn_main_window* main = nullptr;
    vorn_line_edit* input_line = nullptr;
    stream_decoder decoder;
    text_router routing;
    tag_sinks tag_receivers;
    fixed_string pending_message;
    bool pending_message_flag = false;
};
