// The confirmations before quitting or disconnecting: dialog texts, answers and the paths that
// raise them.
#include "app/confirmations.h"

#include "util/debug_log.h"

#include <cctype>
#include <string>

namespace {

using cb = confirm_button;

// The table is read by index through confirm_spec, so its rows must stay in the enum's order:
// save_quit 0, pgm_exit 1, disconnect 2, newbie_disconnect 3, newbie_quit 4. Each row's which
// field repeats its index. button_count says how many of the three button slots are filled.
const confirm_dialog_spec specs[confirm_dialog_count] = {
    {confirm_dialog::save_quit,
     "vorn_save_quit_dialog",
     "Save and Leave Mire Vale?",
     "Log off and save your character?",
     2,
     {{cb::ok, "&Save and Quit", "vorn_save_quit_dialog::save_quit_handler()"},
      {cb::cancel, "&Cancel", "vorn_save_quit_dialog::cancel_handler()"}}},
    {confirm_dialog::pgm_exit,
     "vorn_pgm_exit_dialog",
     "Logoff Warning",
     "You are currently connected to the game.\n\nLog off and save your character?",
     3,
     {{cb::ok, "&Logoff", "vorn_pgm_exit_dialog::logoff_handler()"},
      {cb::no, "&Exit Program", "vorn_pgm_exit_dialog::exit_handler()"},
      {cb::cancel, "&Cancel", "vorn_pgm_exit_dialog::cancel_handler()"}}},
    {confirm_dialog::disconnect,
     "vorn_disconnect_dialog",
     "Disconnect Warning",
     "You are currently connected to the game.\n\nIf possible, you should 'recall' and "
     "'quit'\nto log off your character instead of disconnecting.\nOtherwise, your character "
     "may be stranded in\nthe game world without you controlling it.\n\nTo try to log off the "
     "game, click the 'Logoff' button.\nIf you really just want to disconnect, click "
     "'Disconnect'.",
     3,
     {{cb::ok, "&Logoff", "vorn_disconnect_dialog::logoff_handler()"},
      {cb::no, "&Disconnect", "vorn_disconnect_dialog::disconnect_handler()"},
      {cb::cancel, "&Cancel", "vorn_disconnect_dialog::cancel_handler()"}}},
    {confirm_dialog::newbie_disconnect,
     "vorn_newbie_disconnect_dialog",
     "Disconnect Warning",
     "If you disconnect now, your new character may be lost!\n\nAre you sure?",
     2,
     {{cb::ok, "&Disconnect", "vorn_newbie_disconnect_dialog::disconnect_handler()"},
      {cb::cancel, "&Cancel", "vorn_newbie_disconnect_dialog::cancel_handler()"}}},
    {confirm_dialog::newbie_quit,
     "vorn_newbie_quit_dialog",
     "Quit Mire Vale?",
     "Your new character is not yet fully created.\nIf you quit now, your work may be "
     "lost.\n\nAre you sure?",
     2,
     {{cb::ok, "&Quit", "vorn_newbie_quit_dialog::quit_handler()"},
      {cb::cancel, "&Cancel", "vorn_newbie_quit_dialog::cancel_handler()"}}},
};

// Twice "recall" and "quit -f": the first recall may fail in combat, and a quit refused once
// (the character is fighting) may pass on the second try.
const confirm_line forced_logoff[] = {
    {"", false}, {"recall", false}, {"quit -f", false}, {"recall", false}, {"quit -f", false}};
// The disconnect dialog's logoff lets the server refuse the quit; the last line is echoed so the
// player sees it went out.
const confirm_line polite_logoff[] = {
    {"", false}, {"recall", false}, {"quit", false}, {"recall", false}, {"quit", true}};
// Both disconnecting answers go through the same "//disconnect" command that the File menu uses
// outside the game.
const confirm_line drop_link[] = {{"//disconnect", false}};

// The list's length n is deduced from the array reference, so line_count always matches it. For
// example, lines(forced_logoff) gives line_count 5. The outcome points into the static array, so
// it stays valid after the call.
template <int n> confirm_outcome lines(const confirm_line (&list)[n]) {
    confirm_outcome o;
    o.line_count = n;
    o.lines = list;
    return o;
}

// An outcome that only ends the program and sends no lines.
confirm_outcome exit_program() {
    confirm_outcome o;
    o.shutdown = true;
    return o;
}

} // namespace

// There is no range check: which must be one of the five enum values.
const confirm_dialog_spec& confirm_spec(confirm_dialog which) {
    return specs[(int)which];
}

// Cancel is settled once for every dialog. After that, each case tells ok from the dialog's other
// answer. For example, pgm_exit with no gives exit_program(): no lines, shutdown true. The
// two-button dialogs offer no "no", so their empty branch is reached only by an answer they never
// return. The final return covers a value outside the enum.
confirm_outcome confirm_answer(confirm_dialog which, confirm_button answer) {
    if (answer == cb::cancel)
        return {};
    switch (which) {
    case confirm_dialog::save_quit:
        return answer == cb::ok ? lines(forced_logoff) : confirm_outcome{};
    case confirm_dialog::pgm_exit:
        return answer == cb::ok ? lines(forced_logoff) : exit_program();
    case confirm_dialog::disconnect:
        return answer == cb::ok ? lines(polite_logoff) : lines(drop_link);
    case confirm_dialog::newbie_disconnect:
        return answer == cb::ok ? lines(drop_link) : confirm_outcome{};
    case confirm_dialog::newbie_quit:
        return answer == cb::ok ? exit_program() : confirm_outcome{};
    }
    return {};
}

void ask_and_act(confirm_host& host, confirm_dialog which) {
    // The phase is read before the modal dialog runs, so it can be compared with the phase when
    // the answer comes.
    const login_phase asked_in = host.current_login_phase();
    const confirm_outcome outcome = confirm_answer(which, host.ask(which));
    if (outcome.line_count > 0) {
        // The lines were meant for the game the dialog was raised in: not for a closed
        // connection, nor for the login prompt of a server that logged the character off.
        const char* why = nullptr;
        // The closed connection is checked first, so it is the reason given when both have
        // changed.
        if (!host.is_connected())
            why = "the connection closed";
        else if (host.current_login_phase() != asked_in)
            why = "the character left the game";
        if (!why) {
            // Lines go out in list order, each with its own echo flag.
            for (int i = 0; i < outcome.line_count; i++)
                host.process_command(outcome.lines[i].line, outcome.lines[i].echo);
        } else {
            vorn_log_if(log_warnings, "%s - %s while the dialog was open, nothing sent.\n",
                        confirm_spec(which).class_name, why);
            std::string text = "\n";
            text += why;
            text += " while the dialog was open: nothing was sent to the server.\n";
            // text[0] is the newline, so this capitalises the reason's first letter: "the
            // connection closed" becomes "\nThe connection closed while the dialog was open: ...".
            text[1] = (char)toupper((unsigned char)text[1]);
            host.begin_client_message();
            host.write_main_text(text.c_str());
        }
    }
    // Shutdown does not depend on the lines. Exit_program carries none, so pgm_exit's "no" exits
    // even if the connection closed while the dialog was up.
    if (outcome.shutdown)
        host.shutdown();
}

void menu_file_connect(confirm_host& host) {
    // While connected, the player is told so and nothing is sent.
    if (host.is_connected()) {
        host.begin_client_message();
        host.write_main_text("\nYou are already connected to the server.\n");
        return;
    }
    host.process_command("connect", false);
}

void menu_file_disconnect(confirm_host& host) {
    if (!host.is_connected()) {
        host.begin_client_message();
        host.write_main_text("\nYou are not connected to the server.\n");
        return;
    }
    const login_phase phase = host.current_login_phase();
    // Only a character in creation or in play is asked first. Any other connected phase
    // disconnects at once.
    if (phase == login_phase::creating || phase == login_phase::playing)
        verify_disconnect(host);
    else
        host.process_command("//disconnect", false);
}

void verify_disconnect(confirm_host& host) {
    vorn_log_if(log_warnings, "vorn_mw::verify_disconnect\n");
    // This is checked again because the function is public and can be reached without
    // menu_file_disconnect. Disconnected, it shows no dialog and writes nothing.
    if (!host.is_connected())
        return;
    // Only the creating phase gets newbie_disconnect. Every other connected phase, playing
    // included, gets the disconnect dialog.
    ask_and_act(host, host.current_login_phase() == login_phase::creating
                          ? confirm_dialog::newbie_disconnect
                          : confirm_dialog::disconnect);
}

void menu_file_save_and_quit(confirm_host& host) {
    vorn_log_if(log_warnings, "vorn_mw::menu_file_save_and_quit()\n");
    const login_phase phase = host.current_login_phase();
    // Disconnected, or connected in any other phase, the program shuts down at once without a
    // dialog.
    if (host.is_connected() && phase == login_phase::creating)
        ask_and_act(host, confirm_dialog::newbie_quit);
    else if (host.is_connected() && phase == login_phase::playing)
        ask_and_act(host, confirm_dialog::save_quit);
    else
        host.shutdown();
}

void verify_program_exit(confirm_host& host) {
    vorn_log_if(log_warnings, "vorn_mw::verify_program_exit()\n");
    const login_phase phase = host.current_login_phase();
    // This makes the same choice as save-and-quit, except in play, where the dialog is pgm_exit
    // and its "no" exits the program.
    if (host.is_connected() && phase == login_phase::creating) {
        vorn_log_if(log_warnings, "vorn_mw::verify_program_exit() - raising dialog for newbie "
                                  "create mode\n");
        ask_and_act(host, confirm_dialog::newbie_quit);
    } else if (host.is_connected() && phase == login_phase::playing) {
        // Sent without echo and before the modal dialog opens, so the server gets it while the
        // player decides.
        host.process_command("quit -check", false);
        ask_and_act(host, confirm_dialog::pgm_exit);
    } else {
        host.shutdown();
    }
}
