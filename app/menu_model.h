// The main window's menu tree, its web links and the texts its items show, without a display.
#pragma once

#include "app/client_commands.h"
#include "config/char_cfg.h"
#include "net/login_phase.h"

#include <string>
#include <vector>

enum class menu_kind { normal, check, radio, separator, submenu };

// What choosing an item does. toggle and assign go through the setting's setter; command items
// have a handler of their own in the main window's menu.
enum class menu_action { command, toggle, assign };

struct menu_item_spec {
    menu_kind kind = menu_kind::normal;
    const char* label = "";
    int id = 0;
    menu_action action = menu_action::command;
    // The setting a check or radio mark follows (checked when it is non-zero, or for a radio
    // item when it equals value), and which toggle and assign change.
    bool has_setting = false;
    setting which = setting::keypad_walking;
    int value = 0;
    bool enabled = true;
    std::vector<menu_item_spec> items; // a submenu's
};

struct menu_spec {
    const char* title;
    std::vector<menu_item_spec> items;
};

// The seven menus in their order, every item with its label, id and kind.
const std::vector<menu_spec>& main_menu_tree();
// The item with this id anywhere in the tree, or null.
const menu_item_spec* find_menu_item(int id);

// The Popups menu: its items belong to the pop-up windows; until there are some it holds only
// the disabled placeholder.
constexpr const char* popups_menu_title = "P&opups";

// ---- Font sizes ----

// The text font's point size after one step of "Bigger Font" (+1) or "Smaller Font" (-1): never
// below 3, and never above what the configuration keeps (max_font_size: a larger size would
// load back as the fallback size on the next start).
constexpr int min_stepped_font_size = 3;
int stepped_font_size(int size, int delta);
// A size picked in the font dialog, held to the range the configuration keeps.
int chosen_font_size(int size);

// ---- Colour schemes ----

// The "Font Colors" items: the scheme setting each stores and the word its notice uses.
struct font_colors_item {
    int id;
    int scheme;
    const char* word;
};
const font_colors_item* find_font_colors_item(int id);
// "Future text will now use ... ansi colors." with its blank lines.
std::string font_colors_notice(const char* word);

// ---- Automap scales ----

// The cell size each of "Big Map", "Medium Map" and "Small Map" sets; 0 for other ids.
int map_scale_for(int id);

// ---- Web links ----

enum class web_server { site, help };
struct web_link {
    int id;
    web_server server;
    const char* path;
    const char* notice;
};
const web_link* find_web_link(int id);
// The link's address on the game's web site or its help server (build settings).
std::string web_link_url(const web_link& link);

// ---- In-game help ----

// "&Basic Commands" and "&More Commands" send "help" and "help me" while a character plays;
// otherwise the screen below says why not, in the main text window.
void ingame_help(command_pane& pane, command_connection& connection, const char* command);
std::vector<styled_text> ingame_help_refusal(bool connected);
