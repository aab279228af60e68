// DConfig: the system configuration and every character configuration, with their files.
#pragma once

#include "config/char_cfg.h"
#include "config/config_ui.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vorn_xml_reader;
class vorn_xml_writer;

class DConfig {
  public:
    static constexpr int uuid_size =
        34; // buffer bytes: 32 characters from files, 33 from the server
    static constexpr int loaded_uuid_max = 32;
    static constexpr int vote_menu_entries = 16;

    struct vote_menu_entry {
        bool set = false;
        std::string name, url;
    };

    // The one store of the program, created on first use.
    static DConfig& get();

    DConfig() = default;

    // Wiring: the user interface, the fonts and the configuration directory ("" for none).
    void attach(config_ui* ui, config_fonts* fonts);
    // Forgets ui when it is the attached one (a window going away).
    void detach_ui(const config_ui* ui);
    void set_directory(const char* directory);

    // Files.
    void load_system_config_file();
    void save_system_config_file();
    char_cfg* get_or_load(const char* name);
    char_cfg* create_new_config(const char* name, char_cfg* current);
    void setup_default_config(const char* previous_name);
    char_cfg* add(const char_cfg& config);

    // The login switch: the character's configuration becomes current and the interface follows.
    void login(const char* name);
    void reset_to_defaults();
    void apply_font();
    void SetSystemAudio(int on);
    int GetSystemAudio() const { return system_audio_enable; }

    void create_default_uuid();
    void set_uuid(const char* text);
    const char* get_uuid() const { return uuid; }

    // Settings of the current configuration; 0 (or "junk") without one.
    int get(setting s) const;
    void set(setting s, int value);
    std::string get_font() const;
    std::string get_button_font() const;
    int get_font_size() const;
    int get_button_font_size() const;
    void capture_text_font(const std::string& description, int size);
    void capture_button_font(const std::string& description, int size);

    // Pop-up window geometry by window name.
    popup_geometry popup_lookup(const char* name) const;
    void popup_store(const popup_geometry& record);

    // The current character's speech mode of a channel (speak without a character or an entry),
    // and setting it (false: a name that cannot have a mode, or a list already full).
    channel_speech_mode channel_mode(const std::string& channel) const;
    bool set_channel_mode(const std::string& channel, channel_speech_mode mode);

    char_cfg* current() const { return current_char_cfg; }
    const std::vector<std::unique_ptr<char_cfg>>& all() const { return configs; }

    // System values.
    int32_t uuid_create_time = 0;
    int32_t last_voting_time = 0;
    int32_t last_voting_reminder_time = 0;
    int32_t voting_reminders = 1;
    vote_menu_entry vote_menu[vote_menu_entries];
    int text_font_size = 8;

    // A name that could leave the character directory or is otherwise unfit for a file name.
    static bool is_safe_file_name(const char* name);

  private:
    char_cfg default_config() const;
    char_cfg* find(const char* name) const;
    char_cfg* load_xml_single_system_config(vorn_xml_reader& reader, const char* expected_name);
    void load_popup_list(vorn_xml_reader& reader, char_cfg& cfg);
    void load_channel_speech_list(vorn_xml_reader& reader, char_cfg& cfg);
    void load_system_config_list(vorn_xml_reader& reader, std::string& previous_name);
    void write_char_config(vorn_xml_writer& writer, const char_cfg& cfg) const;
    // 1 when the file was written whole and is in place.
    int save_char_config_file(const char_cfg& cfg);
    void apply_setting_effects(setting s, int old_value, int new_value);
    void apply_theme_settings();
    void apply_all_settings();
    void set_theme_radio(int first_id, int value);

    std::string path(const char* tail) const;

    std::vector<std::unique_ptr<char_cfg>> configs;
    char_cfg* current_char_cfg = nullptr;
    int system_audio_enable = 1;
    char uuid[uuid_size] = {0};
    std::string directory;

    config_ui* ui = nullptr;
    config_fonts* fonts = nullptr;
};

// Start-up entry: loads the system configuration from the configuration directory.
void load_system_config();
