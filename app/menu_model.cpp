// The main window's menu tree, web links and menu texts.
#include "app/menu_model.h"

#include "build_settings.h"
#include "config/menu_ids.h"
#include "hud/themes.h"

#include <algorithm>

namespace {

namespace mi = menu_id;

// A plain item keeps the struct's defaults (normal kind, command action, no setting, enabled), so
// choosing it runs the main window's handler for its id.
menu_item_spec item(const char* label, int id) {
    menu_item_spec m;
    m.label = label;
    m.id = id;
    return m;
}

// A separator keeps id 0 and an empty label; find_in never returns it, whatever id is asked for.
menu_item_spec separator() {
    menu_item_spec m;
    m.kind = menu_kind::separator;
    return m;
}

// A submenu carries only a label and its children; its own id stays 0, and lookups search inside
// it rather than matching it.
menu_item_spec submenu(const char* label, std::vector<menu_item_spec> items) {
    menu_item_spec m;
    m.kind = menu_kind::submenu;
    m.label = label;
    m.items = std::move(items);
    return m;
}

// A check item whose mark follows a setting; by default choosing it toggles the setting.
menu_item_spec check(const char* label, int id, setting s,
                     menu_action action = menu_action::toggle) {
    menu_item_spec m = item(label, id);
    m.kind = menu_kind::check;
    m.action = action;
    m.has_setting = true;
    m.which = s;
    return m;
}

// A radio item checked while the setting holds value; by default choosing it stores value.
menu_item_spec radio(const char* label, int id, setting s, int value,
                     menu_action action = menu_action::assign) {
    menu_item_spec m = item(label, id);
    m.kind = menu_kind::radio;
    m.action = action;
    m.has_setting = true;
    m.which = s;
    m.value = value;
    return m;
}

// The nine colour themes, in the order of their radio items.
std::vector<menu_item_spec> theme_radios(int first_id, setting s) {
    // Ids run first_id, first_id + 1 and so on, one per theme, and each item stores that theme's
    // number rather than its index, so a theme whose number differs from its position is still
    // checked correctly.
    std::vector<menu_item_spec> items;
    for (int i = 0; i < theme_count; i++)
        items.push_back(radio(theme_names[i].label, first_id + i, s, theme_names[i].number));
    return items;
}

// The value each radio stores comes from style_menu_values, not from its position, so these labels
// and that table must stay in the same order.
std::vector<menu_item_spec> style_radios() {
    static const char* const labels[6] = {"None", "Solid", "Maze1", "Maze2", "Maze3", "Bubbles"};
    std::vector<menu_item_spec> items;
    for (int i = 0; i < 6; i++)
        items.push_back(radio(labels[i], mi::background_styles_first + i, setting::theme_bg_setting,
                              style_menu_values[i]));
    return items;
}

// Listed in menu order, which is not scheme order: the bright item is fourth in the menu but
// stores scheme 1. themes_menu pairs these with its own label array by index, so both must keep
// four entries in the same order.
const font_colors_item font_colors_items[] = {
    {mi::font_colors_default, 0, "default"},
    {mi::font_colors_zmud, 2, "ZMud-style"},
    {mi::font_colors_gmud, 3, "GMud-style"},
    {mi::font_colors_bright, 1, "bright"},
};

using s = setting;
// For check and radio items that still show a setting's mark but, when chosen, run the window's
// own handler instead of toggling or assigning the setting.
constexpr menu_action cmd = menu_action::command;

std::vector<menu_item_spec> file_menu() {
    return {item("&Connect", mi::connect),
            item("&Disconnect", mi::disconnect),
            separator(),
            item("&Save Logfile", mi::save_logfile),
            separator(),
            item("S&earch the Scrollback", mi::search_scrollback),
            item("C&lear Scrollback", mi::clear_scrollback),
            separator(),
            item("Save and &Quit", mi::save_and_quit)};
}

std::vector<menu_item_spec> preferences_menu() {
    menu_item_spec sounds = item("Enable Sounds", mi::enable_sounds);
    // With has_setting left false, the settings walk in sync_checks skips this item, and its mark
    // is set from the system audio value separately.
    sounds.kind = menu_kind::check; // follows the system setting, not a character's
    return {
        submenu("Layout", {radio("Embedded", mi::layout_embedded, s::current_layout, 0),
                           radio("Left Top", mi::layout_left_top, s::current_layout, 1),
                           radio("Left Bottom", mi::layout_left_bottom, s::current_layout, 2)}),
        separator(),
        submenu("Group Display",
                {radio("Off", mi::group_off, s::group_status_display, 0),
                 radio("Vertical", mi::group_vertical, s::group_status_display, 1),
                 radio("Horizontal", mi::group_horizontal, s::group_status_display, 2),
                 check("Bar Invert", mi::group_bar_invert, s::group_status_inverted_bars)}),
        check("&Status Bar", mi::status_bar, s::status_bar),
        check("S&ky Bar", mi::sky_bar, s::sky_bar),
        check("HP Bar", mi::hp_bar, s::hpbar_enable),
        check("Enemy HP Bar", mi::enemy_hp_bar, s::enemy_hpbar_enable),
        check("E&xp Bar", mi::exp_bar, s::exp_display),
        check("Show &Color Flash Events", mi::color_flash, s::colorflash_enable),
        separator(),
        check("Tabbed Channel &Window", mi::channel_window, s::channel_window_enable),
        check("D&uplicate Channel Sends in Main Window", mi::channel_dupe, s::channel_window_dupe),
        separator(),
        check("&Popup Buttons", mi::popup_buttons, s::popup_display),
        check("&Function Key Buttons", mi::fkey_buttons, s::fkey_button_display),
        check("&Direction Buttons", mi::direction_buttons, s::direction_button_enable),
        check("&Hint Buttons", mi::hint_buttons, s::hint_button_enable),
        separator(),
        check("Select &Last Command", mi::cmd_pushthrough, s::cmd_pushthrough),
        check("&Enable Local Echo", mi::local_echo, s::local_echo),
        check("Command Separator", mi::cmd_separator, s::cmd_separator),
        check("Move Using &Number Pad", mi::keypad_walking, s::keypad_walking),
        separator(),
        check("Main Scrollbar", mi::main_scrollbar, s::mw_scrollbar_enable),
        check("Locking Scrollback", mi::locking_scrollback, s::locking_scrollback_enable),
        check("Split &View While Scrolled Back", mi::split_view_while_held,
              s::split_view_while_held),
        check("Enable URL Linking", mi::url_linking, s::url_hotlinking),
        separator(),
        sounds,
        check("Speak &Game Text", mi::speak_game_text, s::speak_game_text, cmd),
        check("Reconnect When Lost", mi::reconnect_when_lost, s::reconnect_when_lost),
        check("Notify When Away", mi::notify_when_away, s::notify_when_away),
        separator(),
        item("Use Default Preferences", mi::default_preferences)};
}

std::vector<menu_item_spec> themes_menu() {
    std::vector<menu_item_spec> font_colors;
    static const char* const font_colors_labels[] = {"Default", "ZMud Font Colors",
                                                     "GMud Font Colors", "Bright Font Colors"};
    // Each radio takes its label from the array above and its id and scheme from font_colors_items
    // at the same index; choosing one runs a handler, since its action is command.
    for (int i = 0; i < 4; i++)
        font_colors.push_back(radio(font_colors_labels[i], font_colors_items[i].id,
                                    s::font_colors_setting, font_colors_items[i].scheme, cmd));
    return {submenu("Button Colors", theme_radios(mi::button_colors_first, s::current_theme)),
            submenu("Background Colors",
                    theme_radios(mi::background_colors_first, s::current_background_theme)),
            submenu("Background Styles", style_radios()),
            item("Default Color/Background", mi::default_colors),
            separator(),
            submenu("Font Colors", font_colors),
            item("Bigger Font", mi::bigger_font),
            item("Smaller Font", mi::smaller_font),
            check("Compact Font", mi::compact_font, s::compact_mode),
            separator(),
            item("Change &Font", mi::change_font),
            item("Change &Button Font", mi::change_button_font)};
}

// The pop-up windows fill it while connected.
std::vector<menu_item_spec> popups_menu() {
    // The placeholder is disabled so it cannot be chosen; it stays the only item until the pop-up
    // windows put theirs in.
    menu_item_spec not_connected = item("Not Connected", mi::popups_not_connected);
    not_connected.enabled = false;
    return {not_connected};
}

// The ids from big_map through decrease_map are the ones menu_marks enables only while the Automap
// mark is set.
std::vector<menu_item_spec> maps_menu() {
    // online_maps also appears under Online Info; find_menu_item returns this one, because the
    // Maps menu comes first in the tree.
    return {item("&Online Maps", mi::online_maps),
            separator(),
            check("&Automap", mi::automap, s::automap_display, cmd),
            check("Docked Map", mi::docked_map, s::automap_docked, cmd),
            separator(),
            item("Big Map", mi::big_map),
            item("Medium Map", mi::medium_map),
            item("Small Map", mi::small_map),
            separator(),
            item("Increase Map Size", mi::increase_map),
            item("Decrease Map Size", mi::decrease_map)};
}

// Every item here except the separators has a row in web_links giving its server and path.
std::vector<menu_item_spec> online_info_menu() {
    return {item("Mire Vale &Web Site", mi::web_site),
            item("Player &Forums", mi::forums),
            item("&Help Search", mi::help_search),
            separator(),
            item("&Maps", mi::online_maps),
            item("&Quests", mi::quests),
            item("S&pells and Skills", mi::spells),
            item("&Shops and Stores", mi::shops),
            separator(),
            item("Game &Rules", mi::rules),
            item("All &Commands", mi::all_commands),
            item("S&ocials", mi::socials),
            item("F.&A.Q.", mi::faq),
            separator(),
            item("Recent Chan&ges", mi::recent_changes)};
}

std::vector<menu_item_spec> help_menu() {
    return {item("&Keyboard Shortcuts", mi::keyboard_shortcuts),
            item("&Basic Commands", mi::basic_commands), item("&More Commands", mi::more_commands),
            separator(), item("&About", mi::about)};
}

// This order is the menu bar's order, and the order in which find_menu_item and sync_checks walk
// the menus.
std::vector<menu_spec> build_tree() {
    return {{"&File", file_menu()},     {"&Preferences", preferences_menu()},
            {"&Themes", themes_menu()}, {popups_menu_title, popups_menu()},
            {"&Maps", maps_menu()},     {"Online &Info", online_info_menu()},
            {"&Help", help_menu()}};
}

// Searches depth-first in tree order and returns the first match, so with a duplicated id the
// earlier item wins; separators and submenu headers are never matched themselves.
const menu_item_spec* find_in(const std::vector<menu_item_spec>& items, int id) {
    for (const menu_item_spec& m : items) {
        if (m.kind == menu_kind::submenu) {
            if (const menu_item_spec* found = find_in(m.items, id))
                return found;
        } else if (m.kind != menu_kind::separator && m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// One row per item that opens a page: its id, which server it lives on, the path added to that
// server's base address, and the notice shown while the browser opens. find_web_link scans the
// rows in order, so an id listed twice would only ever use its first row.
const web_link web_links[] = {
    {mi::web_site, web_server::site, "/?kx",
     "\nOpening the main Mire Vale web page in your browser..."},
    {mi::forums, web_server::site, "/forum",
     "\nOpening the Mire Vale Player Forums in your browser..."},
    {mi::help_search, web_server::help, "/help",
     "\nOpening the help page search engine in your browser..."},
    {mi::online_maps, web_server::site, "/maps?kx",
     "\nOpening the Mire Vale Maps page in your web browser..."},
    {mi::shops, web_server::help, "/shops",
     "\nOpening the Mire Vale Stores and Shops page in your web browser..."},
    {mi::spells, web_server::help, "/spells",
     "\nOpening the Mire Vale Spells and Skills page in your web browser..."},
    {mi::quests, web_server::site, "/quests?kx",
     "\nOpening the Mire Vale Quest Guides in your web browser..."},
    {mi::rules, web_server::help, "/rules", "\nOpening the Mire Vale Rules in your web browser..."},
    {mi::all_commands, web_server::help, "/commands",
     "\nOpening the Mire Vale Command list in your web browser..."},
    {mi::socials, web_server::help, "/socials",
     "\nOpening the Mire Vale Social list in your web browser..."},
    {mi::faq, web_server::help, "/faq", "\nOpening the Mire Vale FAQ in your web browser..."},
    {mi::recent_changes, web_server::help, "/changes",
     "\nOpening the Mire Vale Changelog in your web browser..."},
};

} // namespace

// Built on the first call and kept for the whole process, so pointers returned by find_menu_item
// stay valid; the initialisation of a local static runs once even if two threads make the first
// call together.
const std::vector<menu_spec>& main_menu_tree() {
    static const std::vector<menu_spec> tree = build_tree();
    return tree;
}

// Looks through the seven menus in order and returns the first match, or null when no menu holds
// the id.
const menu_item_spec* find_menu_item(int id) {
    for (const menu_spec& menu : main_menu_tree())
        if (const menu_item_spec* found = find_in(menu.items, id))
            return found;
    return nullptr;
}

// For example, size 10 with +1 gives 11; size 3 with -1 gives 2, which the lower bound min(3, 3) =
// 3 raises back to 3; size 2 with -1 gives 1, held at min(2, 3) = 2, so it stays 2.
int stepped_font_size(int size, int delta) {
    // A size already below the smallest step (the configuration allows 2) is not raised by
    // "Smaller Font".
    return std::clamp(size + delta, std::min(size, min_stepped_font_size), max_font_size);
}

// Unlike stepped_font_size, a picked size below min_font_size is raised to it.
int chosen_font_size(int size) {
    return std::clamp(size, min_font_size, max_font_size);
}

// Returns null for any id that is not one of the four Font Colors items.
const font_colors_item* find_font_colors_item(int id) {
    for (const font_colors_item& f : font_colors_items)
        if (f.id == id)
            return &f;
    return nullptr;
}

// For the word "bright" this gives two newlines, then the sentence ending in "bright ansi
// colors.", then two more newlines.
std::string font_colors_notice(const char* word) {
    return std::string("\n") + "\n" + "Future text will now use " + word + " ansi colors.\n" + "\n";
}

// Callers can treat 0 as "not a size item"; the three scales are fixed here and not read from the
// settings.
int map_scale_for(int id) {
    switch (id) {
    case mi::big_map:
        return 15;
    case mi::medium_map:
        return 11;
    case mi::small_map:
        return 7;
    default:
        return 0;
    }
}

// Scans web_links in order; null when the id has no page.
const web_link* find_web_link(int id) {
    for (const web_link& link : web_links)
        if (link.id == id)
            return &link;
    return nullptr;
}

// The site server's base is its host alone, while the help server's base adds a colon and its
// port; either way the link's path is appended directly, so each path carries its own leading
// slash.
std::string web_link_url(const web_link& link) {
    const std::string base =
        link.server == web_server::site
            ? std::string("http://") + KESTREL_WEB_HOST
            : std::string("http://") + KESTREL_HELP_HOST + ":" + std::to_string(KESTREL_HELP_PORT);
    return base + link.path;
}

// Connected here means the server is reached but no character plays yet, so the text asks the
// player to log in; when not connected it asks them to connect. Both texts sit between two bright
// yellow separators, followed by a pointer to the online help.
std::vector<styled_text> ingame_help_refusal(bool connected) {
    const std::string why =
        connected ? "\nSorry, but in-game help isn't available until after you have logged in."
                  : "\nYou must be connected to the server to view the in-game help.";
    return {{message_style::normal, "\n"},
            {message_style::bright_yellow, screen_separator},
            {message_style::normal,
             "\n" + why + "\n(The on-line help is the same, you could try there instead.)" + "\n"},
            {message_style::bright_yellow, screen_separator},
            {message_style::normal, "\n"}};
}

void ingame_help(command_pane& pane, command_connection& connection, const char* command) {
    const bool connected = connection.connected();
    // The command goes to the server only while connected and in the playing phase; in any other
    // login phase, or when not connected, the refusal is written as a client message, after which
    // the pane's colours are reset and it is refreshed.
    if (connected && connection.phase() == login_phase::playing) {
        connection.send(command);
        return;
    }
    pane.begin_client_message();
    write_styled(pane, ingame_help_refusal(connected));
    pane.reset_colors();
    pane.refresh();
}
