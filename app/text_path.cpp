// text_path: the client's messages in the main text window and the telnet echo switches.
#include "app/text_path.h"

#include "text/vorn_line_edit.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <wx/utils.h>

void text_path::set_main_window(vorn_main_window* window) {
    main = window;
    routing.set_main_window(window);
}

void text_path::begin_client_message() {
    if (main) {
        main->follow_if_held();
        main->reset_colors();
        main->add_text("\n");
    }
    decoder.reset();
}

// Before the main text window exists (during construction) the client's text goes to the debug
// log, so that nothing it says is lost.
void text_path::write_main_text(const char* text) {
    if (!main) {
        vorn_log_if(log_warnings, "vorn_mw - client text: %s", text);
        return;
    }
    main->add_text(text);
    main->refresh_text();
}

void text_path::set_ansi_codes(int attribute, int color_code) {
    if (main)
        main->set_ansi_codes(attribute, color_code);
}

void text_path::queue_message(const char* text) {
    pending_message.append(text);
    pending_message_flag = true;
}

void text_path::show_queued_messages() {
    if (!pending_message_flag)
        return;
    begin_client_message();
    write_main_text(pending_message.c_str());
    pending_message.clear();
    pending_message_flag = false;
}

void text_path::input_line_phase(int history_set, bool show_typing) {
    if (!input_line)
        return;
    if (show_typing)
        input_line->set_normal_mode();
    input_line->select_history_set(history_set);
}

void text_path::set_hidden_mode() {
    if (input_line)
        input_line->set_hidden_mode();
}

void text_path::set_normal_mode() {
    if (input_line)
        input_line->set_normal_mode();
}

void text_path::beep() {
    wxBell();
}
