// The confirmations asked before the client quits or disconnects while a character is in the game:
// the five dialogs' texts and buttons, which one each path raises, and what each answer does.
#pragma once

#include "net/login_phase.h"

enum class confirm_dialog {
    save_quit,         // "Save and Leave Mire Vale?"
    pgm_exit,          // "Logoff Warning"
    disconnect,        // "Disconnect Warning"
    newbie_disconnect, // "Disconnect Warning", while a new character is being created
    newbie_quit,       // "Quit Mire Vale?"
};
constexpr int confirm_dialog_count = 5;

// The three answers a dialog can have; which ones it offers is in its spec.
enum class confirm_button { ok, no, cancel };

struct confirm_button_spec {
    confirm_button button;
    const char* label;
    // The name its press is logged under, e.g. "vorn_pgm_exit_dialog::logoff_handler()".
    const char* handler_name;
};

struct confirm_dialog_spec {
    confirm_dialog which;
    const char* class_name;
    const char* title;
    const char* text;
    int button_count;
    confirm_button_spec buttons[3];
};

const confirm_dialog_spec& confirm_spec(confirm_dialog which);

// One line a confirmed answer sends through the command processor.
struct confirm_line {
    const char* line;
    bool echo;
};

// What an answer does: lines for the server (only while still connected), and whether the
// program then exits.
struct confirm_outcome {
    int line_count = 0;
    const confirm_line* lines = nullptr;
    bool shutdown = false;
};
confirm_outcome confirm_answer(confirm_dialog which, confirm_button answer);

// What the menus and the close button reach in the running program.
class confirm_host {
  public:
    virtual ~confirm_host() = default;
    virtual bool is_connected() = 0;
    virtual login_phase current_login_phase() = 0;
    // Shows the dialog modally and returns the answer. The game connection keeps running while
    // the dialog is up, so it may have closed by the time this returns.
    virtual confirm_button ask(confirm_dialog which) = 0;
    virtual void process_command(const char* line, bool echo) = 0;
    virtual void shutdown() = 0;
    virtual void begin_client_message() = 0;
    virtual void write_main_text(const char* text) = 0;
};

// Asks which, then acts on the answer. Lines go out only if the connection is still open when
// the answer comes: "quit -f" typed while disconnected would exit the program instead.
void ask_and_act(confirm_host& host, confirm_dialog which);

// "&Connect" and "&Disconnect" of the File menu.
void menu_file_connect(confirm_host& host);
void menu_file_disconnect(confirm_host& host);
// Connected: the new-character disconnect dialog in character creation, the disconnect dialog
// otherwise.
void verify_disconnect(confirm_host& host);
// "Save and &Quit": exits at once unless a character is being created or plays.
void menu_file_save_and_quit(confirm_host& host);
// The window's close button: while a character plays, the server is asked with "quit -check"
// and the logoff warning is raised.
void verify_program_exit(confirm_host& host);
