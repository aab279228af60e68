// main_menu: the menu bar and the handlers of its items.
#include "app/main_menu.h"

#include "app/command_line.h"
#include "app/link_opener.h"
#include "app/main_commands.h"
#include "app/main_input_host.h"
#include "app/menu_marks.h"
#include "app/settings_view.h"
#include "app/speech_control.h"
#include "app/text_path.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "hud/fonts.h"
#include "hud/vorn_font.h"
#include "panels/automap/automap_model.h"
#include "panels/channels/channel_model.h"
#include "text/color_schemes.h"
#include "text/vorn_main_window.h"

#include <ctime>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/weakref.h>

namespace mi = menu_id;

namespace {

// Items whose handler is more than a setter, by id range.
struct command_row {
    // An inclusive range of ids sharing one handler, called through a pointer to member.
    int first, last;
    void (main_menu::*handler)(int id);
};

} // namespace

// The confirmation dialogs are created with the frame as their parent.
main_menu::main_menu(wxFrame& frame, menu_marks& marks, main_commands& commands, exit_request& exit,
                     text_path& text, settings_view& settings, main_input_host& keys,
                     layout_request& layout, link_opener& links, speech_control& speech)
    : frame(frame), marks(marks), commands(commands), exit(exit), text(text), settings(settings),
      keys(keys), layout(layout), links(links), speech(speech),
      confirm(new confirm_dialogs(&frame)) {}

// ---------------------------------------------------------------- building

wxMenu* main_menu::build_menu(const std::vector<menu_item_spec>& items) {
    // Submenus are built by recursing on their own items. Labels are converted from UTF-8.
    wxMenu* menu = new wxMenu;
    for (const menu_item_spec& m : items) {
        const wxString label = wxString::FromUTF8(m.label);
        switch (m.kind) {
        case menu_kind::separator:
            menu->AppendSeparator();
            break;
        case menu_kind::submenu:
            menu->AppendSubMenu(build_menu(m.items), label, "");
            break;
        case menu_kind::normal:
            menu->Append(m.id, label, "", wxITEM_NORMAL);
            break;
        case menu_kind::check:
            menu->AppendCheckItem(m.id, label, "");
            break;
        case menu_kind::radio:
            menu->AppendRadioItem(m.id, label, "");
            break;
        }
        // A disabled item is still added and shown, but greyed out.
        if (!m.enabled)
            menu->Enable(m.id, false);
    }
    return menu;
}

wxMenuBar* main_menu::build() {
    wxMenuBar* bar = new wxMenuBar;
    // Menus are appended in the order main_menu_tree gives them.
    for (const menu_spec& menu : main_menu_tree())
        bar->Append(build_menu(menu.items), wxString::FromUTF8(menu.title));
    return bar;
}

// ---------------------------------------------------------------- dispatch

bool main_menu::handle(int id) {
    // The table is built once. The ranges depend on the ids' order in menu_id:
    // connect..save_and_quit covers the items on_file switches on, and on_help appears twice. The
    // first row whose range holds the id wins.
    static const command_row rows[] = {
        {mi::connect, mi::save_and_quit, &main_menu::on_file},
        {mi::clear_scrollback, mi::clear_scrollback, &main_menu::on_file},
        {mi::enable_sounds, mi::enable_sounds, &main_menu::on_sounds},
        {mi::speak_game_text, mi::speak_game_text, &main_menu::on_speech},
        {mi::default_preferences, mi::default_preferences, &main_menu::on_default_preferences},
        {mi::default_colors, mi::default_colors, &main_menu::on_default_colors},
        {mi::font_colors_default, mi::font_colors_bright, &main_menu::on_font_colors},
        {mi::bigger_font, mi::smaller_font, &main_menu::on_font_step},
        {mi::change_font, mi::change_button_font, &main_menu::on_font_dialog},
        {mi::automap, mi::automap, &main_menu::on_automap},
        {mi::docked_map, mi::docked_map, &main_menu::on_docked_map},
        {mi::big_map, mi::decrease_map, &main_menu::on_map_size},
        {mi::keyboard_shortcuts, mi::more_commands, &main_menu::on_help},
        {mi::web_site, mi::recent_changes, &main_menu::on_web_link},
        {mi::about, mi::about, &main_menu::on_help},
    };
    const menu_item_spec* item = find_menu_item(id);
    // Unknown or disabled ids return false, so the caller can treat the event as unhandled.
    if (!item || !item->enabled)
        return false;
    // Toggles and radio items never reach the table.
    if (item->action != menu_action::command) {
        on_setting_item(id);
        return true;
    }
    for (const command_row& row : rows)
        if (id >= row.first && id <= row.last) {
            (this->*row.handler)(id);
            return true;
        }
    // A command item that no row covers is reported as unhandled.
    return false;
}

// Toggles and radio choices go through the setting's setter, which updates the panels; the mark
// is set here as well, since some setters leave their item alone.
void main_menu::on_setting_item(int id) {
    // Only reached from handle, which has already checked that the item exists.
    const menu_item_spec* item = find_menu_item(id);
    DConfig& cfg = DConfig::get();
    if (item->action == menu_action::toggle) {
        cfg.set(item->which, cfg.get(item->which) ? 0 : 1);
        // The mark is read back from the store after setting, not taken from the value written.
        marks.set_check(id, cfg.get(item->which) != 0);
    } else {
        cfg.set(item->which, item->value);
        // Checked only if the store now holds exactly this item's value. Example: choosing value 2
        // checks the item when the setting reads back 2.
        marks.set_check(id, cfg.get(item->which) == item->value);
    }
}

// ---------------------------------------------------------------- File

void main_menu::on_file(int id) {
    switch (id) {
    case mi::connect:
        menu_file_connect(*this);
        break;
    case mi::disconnect:
        menu_file_disconnect(*this);
        break;
    case mi::save_logfile:
        save_logfile_dialog();
        break;
    case mi::save_and_quit:
        menu_file_save_and_quit(*this);
        break;
    case mi::clear_scrollback:
        // Main text and channels are both cleared. The notice is then written as a client message
        // between blank lines, so it is the first thing shown.
        if (vorn_main_window* main = text.main_window())
            main->clear_display();
        if (channels)
            channels->clear_channels();
        text.begin_client_message();
        text.write_main_text("\n");
        text.write_main_text("\n");
        text.write_main_text("Scrollback cleared.\n");
        text.write_main_text("\n");
        break;
    default:
        break;
    }
}

bool main_menu::is_connected() {
    return commands.connection().connected();
}

login_phase main_menu::current_login_phase() {
    return commands.connection().phase();
}

confirm_button main_menu::ask(confirm_dialog which) {
    // The count rises for the whole time the modal dialog is up and falls once it returns. Nested
    // dialogs stack on it.
    open_dialogs++;
    const confirm_button answer = confirm->get(which).show_centred(&frame);
    open_dialogs--;
    return answer;
}

void main_menu::process_command(const char* line, bool echo) {
    commands.process_command(line, echo);
}

void main_menu::shutdown() {
    exit.request_exit();
}

void main_menu::begin_client_message() {
    text.begin_client_message();
}

void main_menu::write_main_text(const char* line) {
    text.write_main_text(line);
}

// ---------------------------------------------------------------- Preferences

void main_menu::on_sounds(int) {
    DConfig& cfg = DConfig::get();
    cfg.SetSystemAudio(cfg.GetSystemAudio() ? 0 : 1);
    // The mark follows the stored audio flag after the flip.
    marks.set_check(mi::enable_sounds, cfg.GetSystemAudio() != 0);
}

// On waits for the speech service, so the mark stays with the setting until it has answered; a
// second choice while it is still starting gives up waiting.
void main_menu::on_speech(int) {
    // Asks for on only when speech is neither on nor starting. Otherwise the request is off, which
    // also ends a start still under way.
    speech.request(!speech.on() && !speech.starting());
    marks.set_check(mi::speak_game_text, DConfig::get().get(setting::speak_game_text) != 0);
}

// The store puts the settings back and the panels follow; the themes, the color scheme and the
// marks are brought in line here too, so what is shown matches the settings.
void main_menu::on_default_preferences(int) {
    DConfig& cfg = DConfig::get();
    // The defaults are restored first, so the color scheme, themes and marks that follow read the
    // new values.
    cfg.reset_to_defaults();
    select_color_scheme(cfg.get(setting::font_colors_setting));
    settings.apply_themes(true);
    marks.sync_checks();
}

// ---------------------------------------------------------------- Themes

void main_menu::on_default_colors(int) {
    DConfig& cfg = DConfig::get();
    // Only the three theme settings are written; no marks or panels are touched here.
    cfg.set(setting::current_theme, 1);
    cfg.set(setting::current_background_theme, 2);
    cfg.set(setting::theme_bg_setting, 3);
}

void main_menu::on_font_colors(int id) {
    const font_colors_item* scheme = find_font_colors_item(id);
    DConfig::get().set(setting::font_colors_setting, scheme->scheme);
    // The stored setting and the active scheme are both changed, and then a notice naming the
    // scheme is written to the main text.
    select_color_scheme(scheme->scheme);
    marks.set_check(id, true);
    text.begin_client_message();
    text.write_main_text(font_colors_notice(scheme->word).c_str());
}

void main_menu::on_font_step(int id) {
    // bigger_font steps up by 1; every other id in its range steps down by 1.
    keys.change_text_font_size(id == mi::bigger_font ? 1 : -1);
}

void main_menu::on_font_dialog(int id) {
    const bool text_font_item = id == mi::change_font;
    // Change Font edits the text font; the other id in its range edits the small button font. If
    // that font does not exist yet, no dialog opens.
    const vorn_font* preset = text_font_item ? text_font : small_font;
    if (!preset)
        return;
    wxFontData data;
    data.SetInitialFont(*preset);
    wxFontDialog dialog(&frame, data);
    // Cancelling the dialog leaves every font unchanged.
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    if (text_font_item)
        apply_chosen_text_font(chosen);
    else
        apply_chosen_button_font(chosen);
}

namespace {

std::string description_of(const wxFont& font) {
    return std::string(font.GetNativeFontInfoDesc().utf8_str().data());
}

} // namespace

void main_menu::apply_chosen_text_font(const wxFont& chosen) {
    if (!text_font || !chosen.IsOk())
        return;
    wxFont font(chosen);
    // The size picked in the dialog is passed through chosen_font_size before it is applied and
    // saved.
    font.SetPointSize(chosen_font_size(chosen.GetPointSize()));
    text_font->copy_font_attributes(font);
    DConfig::get().capture_text_font(description_of(*text_font), text_font->GetPointSize());
    settings.apply_fonts();
}

// The button font and, two points larger, the panels' font.
void main_menu::apply_chosen_button_font(const wxFont& chosen) {
    if (!small_font || !panel_font || !chosen.IsOk())
        return;
    wxFont font(chosen);
    const int size = chosen_font_size(chosen.GetPointSize());
    font.SetPointSize(size);
    small_font->copy_font_attributes(font);
    // Example: if chosen_font_size gives 10, the button font is 10 and the panels' font is 12.
    font.SetPointSize(size + 2);
    panel_font->copy_font_attributes(font);
    // Only the button font's description and size are saved; the panels' size is derived from it.
    DConfig::get().capture_button_font(description_of(*small_font), small_font->GetPointSize());
    settings.apply_panel_settings();
}

void main_menu::save_logfile_dialog() {
    wxFileDialog dialog(
        &frame, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Filter index 1 is plain text; index 0 means HTML.
    const log_format format =
        dialog.GetFilterIndex() == 1 ? log_format::plain_text : log_format::html;
    // The name as the file system knows it, not converted to the client's text.
    save_logfile(std::string(dialog.GetPath().fn_str()), format);
}

void main_menu::save_logfile(const std::string& path, log_format format) {
    vorn_main_window* main = text.main_window();
    if (!main)
        return;
    // The file is written on a worker; the pane says where it went (or why not) when it is done.
    wxWeakRef<vorn_main_window> pane(main);
    const bool started =
        saver.start(main->core(), path, format, [pane](const std::string& message) {
            if (!pane)
                return;
            pane->add_text(message.c_str());
            pane->refresh_text();
        });
    // start returns false while an earlier save is still running, and nothing new is started.
    if (!started) {
        main->add_text("\n\nA logfile is still being saved; try again when it is done.\n\n");
        main->refresh_text();
    }
}

// ---------------------------------------------------------------- Maps

void main_menu::on_automap(int) {
    keys.toggle_automap();
}

// Docking a hidden map first shows it.
void main_menu::on_docked_map(int) {
    DConfig& cfg = DConfig::get();
    // A hidden map is shown through toggle_automap, which also sets its mark and layout, before
    // the docked flag flips.
    if (!cfg.get(setting::automap_display))
        keys.toggle_automap();
    cfg.set(setting::automap_docked, cfg.get(setting::automap_docked) ? 0 : 1);
    marks.set_check(mi::docked_map, cfg.get(setting::automap_docked) != 0);
    layout.layout();
    frame.Refresh();
}

void main_menu::on_map_size(int id) {
    // A nonzero scale from map_scale_for sets a fixed cell size. Zero means a step item:
    // increase_map zooms in, and anything else zooms out.
    if (const int scale = map_scale_for(id)) {
        if (automap)
            automap->set_cell_size(scale);
    } else {
        keys.change_automap_size(id == mi::increase_map ? 1 : -1);
    }
    // The layout and repaint run even when there is no automap.
    layout.layout();
    frame.Refresh();
}

// ---------------------------------------------------------------- Online Info and Help

void main_menu::on_web_link(int id) {
    // Ids with no web link are ignored.
    if (const web_link* link = find_web_link(id))
        links.open_web_page(web_link_url(*link).c_str(), link->notice);
}

void main_menu::on_help(int id) {
    switch (id) {
    case mi::keyboard_shortcuts:
        // The help screens write to the same pane and connection the commands use.
        show_keyboard_help(commands.pane(), commands.connection().phase());
        break;
    case mi::basic_commands:
        ingame_help(commands.pane(), commands.connection(), "help");
        break;
    case mi::more_commands:
        ingame_help(commands.pane(), commands.connection(), "help me");
        break;
    case mi::about:
        show_version_screen(commands.pane(), commands.connection(), launcher_version_text(),
                            vorn_client_config_directory());
        break;
    default:
        break;
    }
}
