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
    void set_menu_check(int, bool) override {}
    void layout() override {}
    void repaint() override {}
    void apply_themes(bool) override {}
    void apply_fonts() override {}
    void apply_panel_settings() override {}
    void mark_layout_report_due() override {}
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
    int start_audio() override { return 1; }
    void stop_audio() override {}
};

// Fonts as they are before the toolkit made any: no description, the start-up sizes.
class detached_fonts : public config_fonts {
  public:
    std::string text_font_description() const override { return ""; }
    int text_font_size() const override { return 8; }
    std::string button_font_description() const override { return ""; }
    int button_font_size() const override { return 6; }
    void apply_text_font(const std::string&, int) override {}
    void apply_button_font(const std::string&, int) override {}
};

detached_ui no_ui;
detached_fonts no_fonts;

// Which check mark follows which flag setting.
struct check_mark {
    setting s;
    int menu;
};
constexpr check_mark check_marks[] = {
    {setting::keypad_walking, menu_id::keypad_walking},
    {setting::url_hotlinking, menu_id::url_linking},
    {setting::compact_mode, menu_id::compact_font},
    {setting::cmd_pushthrough, menu_id::cmd_pushthrough},
    {setting::local_echo, menu_id::local_echo},
    {setting::cmd_separator, menu_id::cmd_separator},
    {setting::locking_scrollback_enable, menu_id::locking_scrollback},
    {setting::group_status_inverted_bars, menu_id::group_bar_invert},
    {setting::colorflash_enable, menu_id::color_flash},
    {setting::direction_button_enable, menu_id::direction_buttons},
    {setting::hint_button_enable, menu_id::hint_buttons},
    {setting::fkey_button_display, menu_id::fkey_buttons},
    {setting::popup_display, menu_id::popup_buttons},
    {setting::status_bar, menu_id::status_bar},
    {setting::sky_bar, menu_id::sky_bar},
    {setting::exp_display, menu_id::exp_bar},
    {setting::hpbar_enable, menu_id::hp_bar},
    {setting::enemy_hpbar_enable, menu_id::enemy_hp_bar},
    {setting::mw_scrollbar_enable, menu_id::main_scrollbar},
    {setting::channel_window_enable, menu_id::channel_window},
    {setting::channel_window_dupe, menu_id::channel_dupe},
    {setting::automap_display, menu_id::automap},
    {setting::automap_docked, menu_id::docked_map},
};

int check_mark_of(setting s) {
    for (const check_mark& c : check_marks)
        if (c.s == s)
            return c.menu;
    return 0;
}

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

DConfig& DConfig::get() {
    static DConfig store;
    return store;
}

void DConfig::attach(config_ui* new_ui, config_fonts* new_fonts) {
    ui = new_ui;
    fonts = new_fonts;
}

void DConfig::detach_ui(const config_ui* old_ui) {
    if (ui == old_ui)
        ui = nullptr;
}

void DConfig::set_directory(const char* dir) { directory = dir ? dir : ""; }

std::string DConfig::path(const char* tail) const { return directory + tail; }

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

char_cfg DConfig::default_config() const {
    const config_fonts& f = fonts ? *fonts : no_fonts;
    return default_char_cfg(f.text_font_description(), text_font_size, f.button_font_description(),
                            f.button_font_size());
}

char_cfg* DConfig::find(const char* name) const {
    const char* wanted = name ? name : "";
    for (const auto& cfg : configs)
        if (cfg->name == wanted)
            return cfg.get();
    return nullptr;
}

char_cfg* DConfig::add(const char_cfg& config) {
    if (char_cfg* existing = find(config.name.c_str())) {
        vorn_log_if(log_verbose, "DConfig::add(), replacing config for %s.\n", config.name.c_str());
        std::vector<popup_geometry> popups = existing->popups;
        *existing = config;
        // Each incoming record goes to the head of the existing list.
        existing->popups = popups;
        for (const popup_geometry& p : config.popups)
            existing->popups.insert(existing->popups.begin(), p);
        return existing;
    }
    configs.push_back(std::make_unique<char_cfg>(config));
    return configs.back().get();
}

char_cfg* DConfig::create_new_config(const char* name, char_cfg* current) {
    if (!current) {
        vorn_log_if(log_errors,
                    "Error in DConfig::create_new_config(), NULL old config?  Creating new.\n");
        return add(default_config());
    }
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

void DConfig::setup_default_config(const char* previous_name) {
    if (previous_name && *previous_name) {
        vorn_log_if(log_verbose,
                    "DConfig::setup_default_config() - trying to use previous config '%s'.\n",
                    previous_name);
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

void DConfig::reset_to_defaults() {
    if (!current_char_cfg)
        return;
    for (const setting_info& info : setting_table)
        (*current_char_cfg)[info.id] = info.default_value;
    // These setters only set check marks (and mark the report due): re-run them so the menus
    // follow the defaults.
    const setting reapplied[] = {setting::cmd_pushthrough,    setting::local_echo,
                                 setting::cmd_separator,      setting::keypad_walking,
                                 setting::locking_scrollback_enable, setting::url_hotlinking,
                                 setting::channel_window_dupe, setting::colorflash_enable};
    for (setting s : reapplied)
        set(s, (*current_char_cfg)[s]);
    apply_all_settings();
}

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

void DConfig::SetSystemAudio(int on) {
    if (on == system_audio_enable)
        return;
    config_ui& u = ui ? *ui : no_ui;
    system_audio_enable = on;
    u.mark_layout_report_due();
    if (on == 0) {
        u.stop_audio();
    } else if (!u.start_audio()) {
        vorn_log_if(log_errors, "DConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
        SetSystemAudio(0);
    }
    u.set_menu_check(menu_id::enable_sounds, system_audio_enable != 0);
}

void DConfig::create_default_uuid() {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; i++)
        uuid[i] = hex[random_next(global_random) & 15];
    uuid[32] = 0;
    memcpy(uuid, "DFLT", 4);
    vorn_log_if(log_verbose, "create_default_uuid() - created default uuid '%s'.\n", uuid);
}

void DConfig::set_uuid(const char* text) {
    if (!text || !*text) {
        vorn_log_if(log_errors, "Error in set_uuid(), null string?\n");
        create_default_uuid();
        return;
    }
    safe_strcpy(uuid, text, uuid_size);
    vorn_log_if(log_verbose, "Changed uuid to '%s'.\n", uuid);
    int32_t now = (int32_t)time(nullptr);
    uuid_create_time = last_voting_reminder_time = last_voting_time = now;
    save_system_config_file();
}

int DConfig::get(setting s) const { return current_char_cfg ? (*current_char_cfg)[s] : 0; }

std::string DConfig::get_font() const { return current_char_cfg ? current_char_cfg->font : "junk"; }

std::string DConfig::get_button_font() const {
    return current_char_cfg ? current_char_cfg->button_font : "junk";
}

int DConfig::get_font_size() const { return current_char_cfg ? current_char_cfg->font_size : 0; }

int DConfig::get_button_font_size() const {
    return current_char_cfg ? current_char_cfg->button_font_size : 0;
}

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

void DConfig::set(setting s, int value) {
    if (!current_char_cfg)
        return;
    int old_value = (*current_char_cfg)[s];
    (*current_char_cfg)[s] = value;
    apply_setting_effects(s, old_value, value);
}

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

void DConfig::apply_setting_effects(setting s, int old_value, int value) {
    config_ui& u = ui ? *ui : no_ui;
    const bool changed = old_value != value;
    const bool on = value != 0;
    using sbs = config_ui::status_bar_switch;

    switch (s) {
    case setting::keypad_walking:
    case setting::url_hotlinking:
    case setting::cmd_pushthrough:
    case setting::local_echo:
    case setting::locking_scrollback_enable:
    case setting::group_status_inverted_bars:
        u.set_menu_check(check_mark_of(s), on);
        break;
    case setting::compact_mode:
        u.set_menu_check(menu_id::compact_font, on);
        u.apply_fonts();
        break;
    case setting::cmd_separator:
    case setting::colorflash_enable:
        u.set_menu_check(check_mark_of(s), on);
        u.mark_layout_report_due();
        break;
    case setting::button_tooltips:
    case setting::automap_size:
    case setting::input_height:
    case setting::channel_window_height:
    case setting::hp_display:
    case setting::enemy_hp_display:
        break;
    case setting::font_colors_setting:
    case setting::automap_docked:
    case setting::automap_display:
    case setting::channel_window_dupe:
        u.mark_layout_report_due();
        break;
    case setting::direction_button_enable:
    case setting::hint_button_enable:
    case setting::fkey_button_display:
    case setting::popup_display:
        if (!changed)
            break;
        u.set_menu_check(check_mark_of(s), on);
        u.layout();
        u.repaint();
        u.mark_layout_report_due();
        break;
    case setting::status_bar:
    case setting::sky_bar:
        if (!changed)
            break;
        u.set_menu_check(check_mark_of(s), on);
        if (u.character_logged_in())
            u.show_status_bar_part(s == setting::status_bar
                                       ? config_ui::status_bar_part::status
                                       : config_ui::status_bar_part::sky,
                                   on);
        u.layout();
        u.repaint();
        u.mark_layout_report_due();
        break;
    case setting::exp_display:
    case setting::hpbar_enable:
    case setting::enemy_hpbar_enable:
        if (!changed)
            break;
        u.set_menu_check(check_mark_of(s), on);
        u.set_status_display_switch(s == setting::exp_display   ? sbs::exp
                                    : s == setting::hpbar_enable ? sbs::hp
                                                                 : sbs::enemy,
                                    on);
        if (u.character_logged_in())
            u.show_status_display(get(setting::exp_display) || get(setting::hpbar_enable) ||
                                  get(setting::enemy_hpbar_enable));
        u.layout();
        u.repaint();
        u.mark_layout_report_due();
        break;
    case setting::mw_scrollbar_enable:
        if (!changed)
            break;
        u.set_menu_check(menu_id::main_scrollbar, on);
        u.show_main_scrollbar(on);
        u.repaint();
        break;
    case setting::group_status_display:
        if (!changed)
            break;
        if (int radio = group_radio_of(value))
            u.set_menu_check(radio, true);
        if (value == 0)
            u.hide_group_display();
        u.layout();
        u.repaint();
        u.mark_layout_report_due();
        break;
    case setting::current_layout:
        if (!changed)
            break;
        if (value >= 0 && value <= 2)
            u.set_menu_check(menu_id::layout_embedded + value, true);
        u.layout();
        u.mark_layout_report_due();
        break;
    case setting::current_theme:
    case setting::current_background_theme:
    case setting::theme_bg_setting:
        if (!changed)
            break;
        set_theme_radio(s == setting::current_theme              ? menu_id::button_colors_first
                        : s == setting::current_background_theme ? menu_id::background_colors_first
                                                                  : menu_id::background_styles_first,
                        value);
        u.apply_themes(s != setting::current_theme);
        u.mark_layout_report_due();
        break;
    case setting::channel_window_enable:
        if (!changed)
            break;
        u.enable_channel_window(on);
        u.layout();
        u.repaint();
        u.mark_layout_report_due();
        break;
    }
}

void DConfig::apply_theme_settings() {
    config_ui& u = ui ? *ui : no_ui;
    set_theme_radio(menu_id::button_colors_first, get(setting::current_theme));
    set_theme_radio(menu_id::background_colors_first, get(setting::current_background_theme));
    set_theme_radio(menu_id::background_styles_first, get(setting::theme_bg_setting));
    u.apply_themes(false);
    u.mark_layout_report_due();
}

void DConfig::apply_all_settings() {
    if (!current_char_cfg)
        return;
    config_ui& u = ui ? *ui : no_ui;
    const int layout_value = get(setting::current_layout);
    if (layout_value >= 0 && layout_value <= 2)
        u.set_menu_check(menu_id::layout_embedded + layout_value, true);
    if (int radio = group_radio_of(get(setting::group_status_display)))
        u.set_menu_check(radio, true);
    const setting checked[] = {
        setting::group_status_inverted_bars, setting::status_bar,
        setting::sky_bar,                    setting::hpbar_enable,
        setting::enemy_hpbar_enable,         setting::exp_display,
        setting::colorflash_enable,          setting::channel_window_enable,
        setting::channel_window_dupe,        setting::popup_display,
        setting::fkey_button_display,        setting::direction_button_enable,
        setting::hint_button_enable,         setting::mw_scrollbar_enable,
        setting::compact_mode,               setting::automap_display,
        setting::automap_docked,
    };
    for (setting s : checked)
        u.set_menu_check(check_mark_of(s), get(s) != 0);
    if (u.character_logged_in()) {
        u.show_status_display(get(setting::exp_display) || get(setting::hpbar_enable) ||
                              get(setting::enemy_hpbar_enable));
        u.show_status_bar(get(setting::status_bar) || get(setting::sky_bar));
    }
    u.enable_channel_window(get(setting::channel_window_enable) != 0);
    u.set_automap_size(get(setting::automap_size));
    u.reapply_panels();
    u.layout();
    u.mark_layout_report_due();
}

popup_geometry DConfig::popup_lookup(const char* name) const {
    if (current_char_cfg && name)
        for (const popup_geometry& p : current_char_cfg->popups)
            if (p.name == name)
                return p;
    popup_geometry fresh;
    fresh.name = name ? std::string(name).substr(0, popup_geometry::max_name) : "";
    return fresh;
}

void DConfig::popup_store(const popup_geometry& record) {
    if (!current_char_cfg)
        return;
    for (popup_geometry& p : current_char_cfg->popups) {
        if (p.name == record.name) {
            p = record;
            return;
        }
    }
    current_char_cfg->popups.insert(current_char_cfg->popups.begin(), record);
}
