// DConfig: the store, its getters and setters, the login switch and the fonts.
#include "config/dconfig.h"

#include "config/menu_ids.h"
#include "hud/themes.h"
#include "util/debug_log.h"
#include "util/random.h"
#include "util/string_utils.h"

#include <cstring>
#include <ctime>

namespace {

// Stands in while no user interface is attached (start-up before the main window, tests).
class detached_ui : public config_ui {
  public:
    // Every request is dropped here, so setters, login and the apply methods can run before a
    // window exists without checking for one.
    void set_menu_check(int, bool) override {}
    void layout() override {}
    void repaint() override {}
    void apply_themes(bool) override {}
    void apply_fonts() override {}
    void apply_panel_settings() override {}
    void mark_layout_report_due() override {}
    // Reports no character logged in, so apply_setting_effects and apply_all_settings skip the
    // status bar and status display requests they make only while playing.
    bool character_logged_in() const override { return false; }
    void show_status_bar_part(status_bar_part, bool) override {}
    void show_status_bar(bool) override {}
    void set_status_display_switch(status_bar_switch, bool) override {}
    void show_status_display(bool) override {}
    void show_main_scrollbar(bool) override {}
    void hide_group_display() override {}
    void enable_channel_window(bool) override {}
    void set_automap_size(int) override {}
    void reapply_panels() override {}
    // Reports success, so SetSystemAudio keeps a nonzero value instead of falling back to 0 when
    // no interface is attached.
    int start_audio() override { return 1; }
    void stop_audio() override {}
    void follow_speech_setting(bool) override {}
};

// Fonts as they are before the toolkit made any: no description, the start-up sizes.
class detached_fonts : public config_fonts {
  public:
    // An empty description reaches default_config, so configurations made while detached carry
    // empty font descriptions.
    std::string text_font_description() const override { return ""; }
    // default_config does not read this size: it takes DConfig::text_font_size instead. Of the
    // sizes here only the button size reaches new configurations.
    int text_font_size() const override { return 8; }
    std::string button_font_description() const override { return ""; }
    int button_font_size() const override { return 6; }
    void apply_text_font(const std::string&, int) override {}
    void apply_button_font(const std::string&, int) override {}
};

// Every method in this file that talks to the interface or fonts uses ui ? *ui : no_ui (or fonts ?
// *fonts : no_fonts), so a null pointer turns each request into a no-op.
detached_ui no_ui;
detached_fonts no_fonts;

// What a setting's setter asks of the interface, as flags; the requests go out in the order
// check mark, fonts, panel, layout, repaint, layout report.
enum effect_flag : unsigned {
    // apply_setting_effects tests this first: with it set, an unchanged value also skips the menu
    // mark and the panel action, not only the other flags.
    effect_only_on_change = 1u << 0, // nothing at all when the value stays the same
    effect_fonts = 1u << 1,
    effect_layout = 1u << 2,
    effect_repaint = 1u << 3,
    effect_report = 1u << 4, // the layout report becomes due
};

// How the setter moves the menu.
enum class menu_mark {
    none,         // leaves it alone (apply_all_settings still sets a row's check mark)
    check,        // the row's check mark follows the value
    layout_radio, // values 0-2 check the item menu + value
    group_radio,  // off, vertical or horizontal (group_radio_of)
    theme_radio,  // the item of the value in the radio group starting at menu (set_theme_radio)
};

// The one panel request a setter makes, between the menu and the layout.
enum class panel_action {
    none,
    status_part,           // while playing: the status part of the status bar follows the value
    sky_part,              // while playing: the sky part of the status bar follows the value
    exp_switch,            // the status display's exp switch follows the value; while playing the
                           // display shows when any of the three switches' settings is on
    hp_switch,             // the same with the hp switch
    enemy_switch,          // the same with the enemy switch
    main_scrollbar,        // the main window's scroll bar follows the value
    hide_group_when_off,   // value 0 hides the group display
    channel_window,        // the channel window follows the value
    themes,                // the themes are applied again
    themes_and_background, // the same, rebuilding the background
    speech,                // the voice follows the value
    split_view,            // the main pane's split view while held follows the value
};

// One row of setting_effects, looked up by the setting's enum value. apply_setting_effects acts on
// mark, then flags and panel, in the order the effect_flag comment gives.
struct setting_effect {
    setting id;
    int menu; // the check mark (or first radio item) that follows the setting; 0 for none
    menu_mark mark;
    unsigned flags;
    panel_action panel;
};

// The set used by settings that show or hide a panel: relayout, repaint and layout report, and
// only when the value really changes.
constexpr unsigned on_change_relayout =
    effect_only_on_change | effect_layout | effect_repaint | effect_report;

using mm = menu_mark;
using pa = panel_action;
namespace mi = menu_id;

// One row per setting, in declaration order.
constexpr setting_effect setting_effects[setting_count] = {
    {setting::keypad_walking, mi::keypad_walking, mm::check, 0, pa::none},
    {setting::url_hotlinking, mi::url_linking, mm::check, 0, pa::none},
    {setting::compact_mode, mi::compact_font, mm::check, effect_fonts, pa::none},
    {setting::cmd_pushthrough, mi::cmd_pushthrough, mm::check, 0, pa::none},
    {setting::local_echo, mi::local_echo, mm::check, 0, pa::none},
    {setting::cmd_separator, mi::cmd_separator, mm::check, effect_report, pa::none},
    {setting::button_tooltips, 0, mm::none, 0, pa::none},
    {setting::direction_button_enable, mi::direction_buttons, mm::check, on_change_relayout,
     pa::none},
    {setting::hint_button_enable, mi::hint_buttons, mm::check, on_change_relayout, pa::none},
    {setting::fkey_button_display, mi::fkey_buttons, mm::check, on_change_relayout, pa::none},
    {setting::status_bar, mi::status_bar, mm::check, on_change_relayout, pa::status_part},
    {setting::sky_bar, mi::sky_bar, mm::check, on_change_relayout, pa::sky_part},
    {setting::exp_display, mi::exp_bar, mm::check, on_change_relayout, pa::exp_switch},
    {setting::hp_display, 0, mm::none, 0, pa::none},
    {setting::hpbar_enable, mi::hp_bar, mm::check, on_change_relayout, pa::hp_switch},
    {setting::enemy_hp_display, 0, mm::none, 0, pa::none},
    {setting::enemy_hpbar_enable, mi::enemy_hp_bar, mm::check, on_change_relayout,
     pa::enemy_switch},
    {setting::popup_display, mi::popup_buttons, mm::check, on_change_relayout, pa::none},
    {setting::mw_scrollbar_enable, mi::main_scrollbar, mm::check,
     effect_only_on_change | effect_repaint, pa::main_scrollbar},
    {setting::locking_scrollback_enable, mi::locking_scrollback, mm::check, 0, pa::none},
    {setting::group_status_display, 0, mm::group_radio, on_change_relayout,
     pa::hide_group_when_off},
    {setting::group_status_inverted_bars, mi::group_bar_invert, mm::check,
     effect_only_on_change | effect_repaint, pa::none},
    {setting::current_layout, mi::layout_embedded, mm::layout_radio,
     effect_only_on_change | effect_layout | effect_report, pa::none},
    {setting::current_theme, mi::button_colors_first, mm::theme_radio,
     effect_only_on_change | effect_report, pa::themes},
    {setting::current_background_theme, mi::background_colors_first, mm::theme_radio,
     effect_only_on_change | effect_report, pa::themes_and_background},
    {setting::font_colors_setting, 0, mm::none, effect_report, pa::none},
    {setting::theme_bg_setting, mi::background_styles_first, mm::theme_radio,
     effect_only_on_change | effect_report, pa::themes_and_background},
    {setting::automap_docked, mi::docked_map, mm::none, effect_report, pa::none},
    {setting::automap_display, mi::automap, mm::none, effect_report, pa::none},
    {setting::automap_size, 0, mm::none, 0, pa::none},
    {setting::input_height, 0, mm::none, 0, pa::none},
    {setting::channel_window_enable, mi::channel_window, mm::none, on_change_relayout,
     pa::channel_window},
    {setting::channel_window_height, 0, mm::none, 0, pa::none},
    {setting::channel_window_dupe, mi::channel_dupe, mm::none, effect_report, pa::none},
    {setting::colorflash_enable, mi::color_flash, mm::check, effect_report, pa::none},
    {setting::speak_game_text, mi::speak_game_text, mm::check, 0, pa::speech},
    {setting::reconnect_when_lost, mi::reconnect_when_lost, mm::check, 0, pa::none},
    {setting::split_view_while_held, mi::split_view_while_held, mm::check, 0, pa::split_view},
    {setting::notify_when_away, mi::notify_when_away, mm::check, 0, pa::none},
};

// A row out of place would give one setting another's effects; a marking row without its
// menu item would check item 0.
constexpr bool effects_table_sound() {
    // Runs at compile time over every row. Row i must describe setting i, because
    // apply_setting_effects and check_mark_of index the table by (int)setting.
    for (int i = 0; i < setting_count; i++) {
        const setting_effect& e = setting_effects[i];
        if ((int)e.id != i)
            return false;
        // group_radio takes its items from group_radio_of and none marks nothing, so only these
        // three marks need a nonzero menu.
        const bool needs_menu =
            e.mark == mm::check || e.mark == mm::layout_radio || e.mark == mm::theme_radio;
        if (needs_menu && e.menu == 0)
            return false;
    }
    return true;
}
// A reordered setting enum or table fails the build instead of routing one setting's effects to
// another.
static_assert(effects_table_sound(),
              "setting_effects: a row out of declaration order or a mark without its menu item");

// The row's menu id, or 0 when the row has none. For radio marks this is the first item of the
// group, not a check mark.
constexpr int check_mark_of(setting s) {
    return setting_effects[(int)s].menu;
}

// Compile-time guard for apply_all_settings: every listed setting must have a nonzero menu id, so
// no entry of its list checks item 0.
template <size_t n> constexpr bool all_have_check_marks(const setting (&list)[n]) {
    for (setting s : list)
        if (check_mark_of(s) == 0)
            return false;
    return true;
}

// Maps group_status_display values to their radio items, e.g. 1 gives group_vertical. Any other
// value, such as 5 or -1, gives 0, and callers treat 0 as "check nothing".
int group_radio_of(int value) {
    switch (value) {
    case 0:
        return menu_id::group_off;
    case 1:
        return menu_id::group_vertical;
    case 2:
        return menu_id::group_horizontal;
    default:
        return 0;
    }
}

} // namespace

// A function-local static, built on the first call and kept until the program exits.
DConfig& DConfig::get() {
    static DConfig store;
    return store;
}

// Either pointer may be null, and each use then falls back to no_ui or no_fonts. The store never
// deletes them: the caller keeps them alive until detach_ui or the next attach.
void DConfig::attach(config_ui* new_ui, config_fonts* new_fonts) {
    ui = new_ui;
    fonts = new_fonts;
}

// Compares before clearing, so a window going away cannot drop a different interface that was
// attached after it. The fonts stay attached.
void DConfig::detach_ui(const config_ui* old_ui) {
    if (ui == old_ui)
        ui = nullptr;
}

// Null becomes the empty directory. load_system_config_file, save_system_config_file and
// get_or_load treat the empty directory as having no files.
void DConfig::set_directory(const char* dir) {
    directory = dir ? dir : "";
}

// Plain concatenation: the tail carries its own separator. For example, directory "d" and tail
// "/mire_vale.cfg" give "d/mire_vale.cfg".
std::string DConfig::path(const char* tail) const {
    return directory + tail;
}

// Rejects null, empty, any ".." anywhere, both slash kinds, bytes below 32 and byte 127. "Bob"
// passes, while "a..b", "x/y" and a name holding a tab fail. Bytes of 128 and above pass.
bool DConfig::is_safe_file_name(const char* name) {
    if (!name || !*name)
        return false;
    if (strstr(name, ".."))
        return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p == '/' || *p == '\\' || *p < 32 || *p == 127)
            return false;
    return true;
}

// The text size comes from text_font_size, which apply_font keeps equal to the last applied
// configuration's size. The descriptions and the button size come from the attached fonts or the
// detached defaults.
char_cfg DConfig::default_config() const {
    const config_fonts& f = fonts ? *fonts : no_fonts;
    return default_char_cfg(f.text_font_description(), text_font_size, f.button_font_description(),
                            f.button_font_size());
}

// Linear search for an exact name, returning the first match. A null name looks for the empty
// name.
char_cfg* DConfig::find(const char* name) const {
    const char* wanted = name ? name : "";
    for (const auto& cfg : configs)
        if (cfg->name == wanted)
            return cfg.get();
    return nullptr;
}

// A known name is overwritten in place, so pointers already held to it, current_char_cfg among
// them, stay valid. Otherwise a new heap entry is appended, and unique_ptr keeps each entry at one
// address while the vector grows.
char_cfg* DConfig::add(const char_cfg& config) {
    if (char_cfg* existing = find(config.name.c_str())) {
        vorn_log_if(log_verbose, "DConfig::add(), replacing config for %s.\n", config.name.c_str());
        // Saved before the assignment, which would otherwise drop the stored pop-up records.
        std::vector<popup_geometry> popups = existing->popups;
        *existing = config;
        // Each incoming record goes to the head of the existing list.
        existing->popups = popups;
        // Inserting each at the front reverses the incoming order. For example, incoming [A, B]
        // over existing [C] gives [B, A, C].
        for (const popup_geometry& p : config.popups)
            existing->popups.insert(existing->popups.begin(), p);
        // Trims from the end, so the existing records at the back go first once the total passes
        // max_records.
        if (existing->popups.size() > (size_t)popup_geometry::max_records)
            existing->popups.resize((size_t)popup_geometry::max_records);
        return existing;
    }
    configs.push_back(std::make_unique<char_cfg>(config));
    return configs.back().get();
}

// Three outcomes: no current configuration adds a default one; a current one without a name is
// renamed in place; otherwise a fresh default named name is added.
char_cfg* DConfig::create_new_config(const char* name, char_cfg* current) {
    if (!current) {
        vorn_log_if(log_errors,
                    "Error in DConfig::create_new_config(), NULL old config?  Creating new.\n");
        // The name is not set on this configuration: it keeps whatever name default_config gives
        // it.
        return add(default_config());
    }
    // A configuration without a name is claimed by this character. It keeps its settings, fonts
    // and pop-up records, and a null name leaves it still unnamed.
    if (current->name.empty()) {
        vorn_log_if(log_verbose,
                    "DConfig::create_new_config() - attaching name '%s' to current blank config.\n",
                    name ? name : "");
        current->name = name ? name : "";
        return current;
    }
    vorn_log_if(log_verbose,
                "DConfig::create_new_config() - making a copy of current config '%s' to create "
                "config '%s'.\n",
                current->name.c_str(), name ? name : "");
    // A new character starts from the default settings with the fonts in use.
    char_cfg fresh = default_config();
    fresh.name = name ? name : "";
    return add(fresh);
}

// On return current_char_cfg is never null: it is the previous character's configuration when find
// or load succeeds, otherwise a default one added to the list.
void DConfig::setup_default_config(const char* previous_name) {
    if (previous_name && *previous_name) {
        vorn_log_if(log_verbose,
                    "DConfig::setup_default_config() - trying to use previous config '%s'.\n",
                    previous_name);
        // get_or_load refuses names unfit for a file, so a bad name in the system file ends in the
        // default branch below.
        current_char_cfg = get_or_load(previous_name);
        if (current_char_cfg)
            return;
        vorn_log_if(log_verbose, "DConfig::setup_default_config() - unable to load or find "
                                 "previous config, using default.\n");
    } else {
        vorn_log_if(log_verbose, "DConfig::setup_default_config() - no previous config "
                                 "specified, using default.\n");
    }
    current_char_cfg = add(default_config());
}

// get_or_load failing (unsafe name, no directory or no file) falls back to create_new_config, so a
// configuration is always current before the apply steps. Those steps must follow the switch, and
// apply_font comes before the interface's apply_fonts.
void DConfig::login(const char* name) {
    char_cfg* cfg = get_or_load(name);
    if (!cfg)
        cfg = create_new_config(name, current_char_cfg);
    current_char_cfg = cfg;
    apply_theme_settings();
    apply_all_settings();
    apply_font();
    config_ui& u = ui ? *ui : no_ui;
    u.apply_fonts();
    u.apply_panel_settings();
}

// Writes the defaults straight into the array without going through set, so no setter runs for
// them. Only setting_table entries change: fonts, pop-up records and channel modes stay.
void DConfig::reset_to_defaults() {
    if (!current_char_cfg)
        return;
    for (const setting_info& info : setting_table)
        (*current_char_cfg)[info.id] = info.default_value;
    // These setters only set check marks (and mark the report due): re-run them so the menus
    // follow the defaults.
    const setting reapplied[] = {setting::cmd_pushthrough,
                                 setting::local_echo,
                                 setting::cmd_separator,
                                 setting::keypad_walking,
                                 setting::locking_scrollback_enable,
                                 setting::url_hotlinking,
                                 setting::channel_window_dupe,
                                 setting::colorflash_enable};
    // set sees the old value equal to the new one here and still acts, because none of these rows
    // has effect_only_on_change. apply_all_settings does not set the check marks of
    // cmd_pushthrough, local_echo, cmd_separator, keypad_walking, locking_scrollback_enable or
    // url_hotlinking.
    for (setting s : reapplied)
        set(s, (*current_char_cfg)[s]);
    apply_all_settings();
}

// Copies the configuration's size into text_font_size first, so later default_config calls give
// new characters this size.
void DConfig::apply_font() {
    if (!current_char_cfg) {
        vorn_log_if(log_errors, "Error in DConfig::apply_font(), null current_char_cfg.\n");
        return;
    }
    text_font_size = current_char_cfg->font_size;
    config_fonts& f = fonts ? *fonts : no_fonts;
    f.apply_text_font(current_char_cfg->font, current_char_cfg->font_size);
    f.apply_button_font(current_char_cfg->button_font, current_char_cfg->button_font_size);
}

// Returns at once when on equals the stored value; that same test ends the recursion below.
void DConfig::SetSystemAudio(int on) {
    if (on == system_audio_enable)
        return;
    config_ui& u = ui ? *ui : no_ui;
    // Stored before starting the audio, so the recursive fallback call sees a change even when the
    // previous value was 0.
    system_audio_enable = on;
    u.mark_layout_report_due();
    // Any nonzero value starts the audio, and the value is stored as given rather than forced to
    // 1.
    if (on == 0) {
        u.stop_audio();
    } else if (!u.start_audio()) {
        vorn_log_if(log_errors, "DConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
        // The inner call stores 0, stops the audio and clears the check mark. The outer call then
        // clears the same mark again from system_audio_enable, which is now 0.
        SetSystemAudio(0);
    }
    u.set_menu_check(menu_id::enable_sounds, system_audio_enable != 0);
}

// 32 random lowercase hex digits (random_next masked to 0-15) end at index 32, inside the 34-byte
// buffer. The first four are then overwritten, so every default identifier starts with DFLT.
void DConfig::create_default_uuid() {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; i++)
        uuid[i] = hex[random_next(global_random) & 15];
    uuid[32] = 0;
    memcpy(uuid, "DFLT", 4);
    vorn_log_if(log_verbose, "create_default_uuid() - created default uuid '%s'.\n", uuid);
}

// Null or empty text gets a random default and returns without touching the times or saving.
// Otherwise the text is copied with safe_strcpy bounded by uuid_size.
void DConfig::set_uuid(const char* text) {
    if (!text || !*text) {
        vorn_log_if(log_errors, "Error in set_uuid(), null string?\n");
        create_default_uuid();
        return;
    }
    safe_strcpy(uuid, text, uuid_size);
    vorn_log_if(log_verbose, "Changed uuid to '%s'.\n", uuid);
    // time() is narrowed to 32 bits to fit the int32_t fields; the system file is written right
    // after with all three times equal.
    int32_t now = (int32_t)time(nullptr);
    uuid_create_time = last_voting_reminder_time = last_voting_time = now;
    save_system_config_file();
}

// Without a current configuration every setting reads 0, so the "any of three on" checks in the
// apply methods see everything off.
int DConfig::get(setting s) const {
    return current_char_cfg ? (*current_char_cfg)[s] : 0;
}

std::string DConfig::get_font() const {
    return current_char_cfg ? current_char_cfg->font : "junk";
}

std::string DConfig::get_button_font() const {
    return current_char_cfg ? current_char_cfg->button_font : "junk";
}

int DConfig::get_font_size() const {
    return current_char_cfg ? current_char_cfg->font_size : 0;
}

int DConfig::get_button_font_size() const {
    return current_char_cfg ? current_char_cfg->button_font_size : 0;
}

// Records a font chosen in the interface without applying it. Unlike apply_font, it leaves
// text_font_size alone, so default_config keeps the earlier size.
void DConfig::capture_text_font(const std::string& description, int size) {
    if (!current_char_cfg)
        return;
    current_char_cfg->font = description;
    current_char_cfg->font_size = size;
}

void DConfig::capture_button_font(const std::string& description, int size) {
    if (!current_char_cfg)
        return;
    current_char_cfg->button_font = description;
    current_char_cfg->button_font_size = size;
}

// Stores first, then runs the effects, so requests that read settings back through get (the status
// display check) see the new value. The old value lets rows with effect_only_on_change skip.
void DConfig::set(setting s, int value) {
    if (!current_char_cfg)
        return;
    int old_value = (*current_char_cfg)[s];
    (*current_char_cfg)[s] = value;
    apply_setting_effects(s, old_value, value);
}

// Checks each item whose value matches; nothing is checked when none matches. Background styles
// take item first_id + i from style_menu_values[i], and other groups take it from
// theme_names[i].number. For example, a match at theme_names[2] checks first_id + 2.
void DConfig::set_theme_radio(int first_id, int value) {
    config_ui& u = ui ? *ui : no_ui;
    if (first_id == menu_id::background_styles_first) {
        for (int i = 0; i < 6; i++)
            if (style_menu_values[i] == value)
                u.set_menu_check(first_id + i, true);
        return;
    }
    for (int i = 0; i < theme_count; i++)
        if (theme_names[i].number == value)
            u.set_menu_check(first_id + i, true);
}

// Setting hpbar_enable from 0 to 1 checks hp_bar, turns on the hp switch, shows the status display
// while playing, then lays out, repaints and marks the report due. Setting it to 1 again does
// nothing.
void DConfig::apply_setting_effects(setting s, int old_value, int value) {
    const setting_effect& e = setting_effects[(int)s];
    if ((e.flags & effect_only_on_change) && old_value == value)
        return;
    config_ui& u = ui ? *ui : no_ui;
    const bool on = value != 0;

    switch (e.mark) {
    case menu_mark::none:
        break;
    case menu_mark::check:
        u.set_menu_check(e.menu, on);
        break;
    case menu_mark::layout_radio:
        // Values outside 0-2 leave the menu alone; set has already stored them anyway.
        if (value >= 0 && value <= 2)
            u.set_menu_check(e.menu + value, true);
        break;
    case menu_mark::group_radio:
        if (int radio = group_radio_of(value))
            u.set_menu_check(radio, true);
        break;
    case menu_mark::theme_radio:
        set_theme_radio(e.menu, value);
        break;
    }
    if (e.flags & effect_fonts)
        u.apply_fonts();

    using part = config_ui::status_bar_part;
    using sbs = config_ui::status_bar_switch;
    switch (e.panel) {
    case panel_action::none:
        break;
    case panel_action::status_part:
    case panel_action::sky_part:
        // Only while a character is logged in; otherwise the value is stored and the check mark
        // follows, but the status bar is not touched.
        if (u.character_logged_in())
            u.show_status_bar_part(e.panel == panel_action::sky_part ? part::sky : part::status,
                                   on);
        break;
    case panel_action::exp_switch:
    case panel_action::hp_switch:
    case panel_action::enemy_switch:
        u.set_status_display_switch(e.panel == panel_action::exp_switch  ? sbs::exp
                                    : e.panel == panel_action::hp_switch ? sbs::hp
                                                                         : sbs::enemy,
                                    on);
        if (u.character_logged_in())
            u.show_status_display(get(setting::exp_display) || get(setting::hpbar_enable) ||
                                  get(setting::enemy_hpbar_enable));
        break;
    case panel_action::main_scrollbar:
        u.show_main_scrollbar(on);
        break;
    case panel_action::hide_group_when_off:
        if (value == 0)
            u.hide_group_display();
        break;
    case panel_action::channel_window:
        u.enable_channel_window(on);
        break;
    case panel_action::themes:
    case panel_action::themes_and_background:
        u.apply_themes(e.panel == panel_action::themes_and_background);
        break;
    case panel_action::speech:
        u.follow_speech_setting(on);
        break;
    case panel_action::split_view:
        u.follow_split_view_setting(on);
        break;
    }

    if (e.flags & effect_layout)
        u.layout();
    if (e.flags & effect_repaint)
        u.repaint();
    if (e.flags & effect_report)
        u.mark_layout_report_due();
}

// Checks each of the three theme radio groups from the current values, then applies the themes
// without rebuilding the background.
void DConfig::apply_theme_settings() {
    config_ui& u = ui ? *ui : no_ui;
    set_theme_radio(menu_id::button_colors_first, get(setting::current_theme));
    set_theme_radio(menu_id::background_colors_first, get(setting::current_background_theme));
    set_theme_radio(menu_id::background_styles_first, get(setting::theme_bg_setting));
    u.apply_themes(false);
    u.mark_layout_report_due();
}

// Ignores the effect rows and old values. It sets every listed check mark from the current values,
// pushes each panel setting once, then ends with reapply_panels, one layout and one report.
void DConfig::apply_all_settings() {
    if (!current_char_cfg)
        return;
    config_ui& u = ui ? *ui : no_ui;
    const int layout_value = get(setting::current_layout);
    if (layout_value >= 0 && layout_value <= 2)
        u.set_menu_check(menu_id::layout_embedded + layout_value, true);
    if (int radio = group_radio_of(get(setting::group_status_display)))
        u.set_menu_check(radio, true);
    static constexpr setting checked[] = {
        setting::group_status_inverted_bars,
        setting::status_bar,
        setting::sky_bar,
        setting::hpbar_enable,
        setting::enemy_hpbar_enable,
        setting::exp_display,
        setting::colorflash_enable,
        setting::channel_window_enable,
        setting::channel_window_dupe,
        setting::popup_display,
        setting::fkey_button_display,
        setting::direction_button_enable,
        setting::hint_button_enable,
        setting::mw_scrollbar_enable,
        setting::compact_mode,
        setting::automap_display,
        setting::automap_docked,
        setting::speak_game_text,
        setting::reconnect_when_lost,
        setting::split_view_while_held,
        setting::notify_when_away,
    };
    static_assert(all_have_check_marks(checked), "a check mark set at login has no menu item");
    for (setting s : checked)
        u.set_menu_check(check_mark_of(s), get(s) != 0);
    // The status bar shows when either of its parts' settings is on; both requests need a
    // character logged in.
    if (u.character_logged_in()) {
        u.show_status_display(get(setting::exp_display) || get(setting::hpbar_enable) ||
                              get(setting::enemy_hpbar_enable));
        u.show_status_bar(get(setting::status_bar) || get(setting::sky_bar));
    }
    u.enable_channel_window(get(setting::channel_window_enable) != 0);
    u.follow_speech_setting(get(setting::speak_game_text) != 0);
    u.follow_split_view_setting(get(setting::split_view_while_held) != 0);
    // The automap_size row has no effects, so the interface learns a new size only here.
    u.set_automap_size(get(setting::automap_size));
    u.reapply_panels();
    u.layout();
    u.mark_layout_report_due();
}

// A record keeps the first max_name characters of a window's name (as the file does), so names
// are compared on those: a longer name finds the record it was stored under.
popup_geometry DConfig::popup_lookup(const char* name) const {
    // strnlen stops at max_name, so the key is at most max_name characters without reading past
    // that. If max_name were 4, "inventory" would be looked up as "inve".
    const std::string key = name ? std::string(name, strnlen(name, popup_geometry::max_name)) : "";
    // A null name or no current configuration skips the search and returns a record with the key
    // as its name.
    if (current_char_cfg && name)
        for (const popup_geometry& p : current_char_cfg->popups)
            if (p.name == key)
                return p;
    // Nothing is stored for an unknown name; the default-constructed record only carries the key.
    popup_geometry fresh;
    fresh.name = key;
    return fresh;
}

// Cuts the name the same way popup_lookup cuts keys, so a later lookup by the full name finds this
// record.
void DConfig::popup_store(const popup_geometry& given) {
    if (!current_char_cfg)
        return;
    popup_geometry record = given;
    if (record.name.size() > (size_t)popup_geometry::max_name)
        record.name.resize((size_t)popup_geometry::max_name);
    std::vector<popup_geometry>& list = current_char_cfg->popups;
    // An existing name is overwritten in place and keeps its position; only new names go to the
    // front.
    for (popup_geometry& p : list) {
        if (p.name == record.name) {
            p = record;
            return;
        }
    }
    list.insert(list.begin(), record);
    // The newest records stay; the oldest (at the end) make room.
    if (list.size() > (size_t)popup_geometry::max_records)
        list.resize((size_t)popup_geometry::max_records);
}

channel_speech_mode DConfig::channel_mode(const std::string& channel) const {
    return current_char_cfg ? find_channel_speech(current_char_cfg->channel_modes, channel)
                            : channel_speech_mode::speak;
}

// False without a current configuration; otherwise whatever set_channel_speech reports.
bool DConfig::set_channel_mode(const std::string& channel, channel_speech_mode mode) {
    return current_char_cfg && set_channel_speech(current_char_cfg->channel_modes, channel, mode);
}
