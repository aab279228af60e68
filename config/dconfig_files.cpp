// DConfig's files: the system file, the character files, the old location and safe saving.
#include "config/dconfig.h"

#include "config/config_directory.h"
#include "config/vorn_xml_reader.h"
#include "config/vorn_xml_writer.h"
#include "util/atomic_file.h"
#include "util/debug_log.h"
#include "util/directories.h"
#include "util/string_utils.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Tag and text buffers of the loaders: the longest element text a file may carry.
constexpr int tag_buffer_size = 10000;
// Used for the string values of single_config (name and fonts) and of the system list (uuid and
// vote entries).
constexpr int text_buffer_size = 10000;
// The previous character's name in the system file.
constexpr int curr_config_buffer_size = 1000;
// Room for max_name characters and the terminator, the same limit popup_store applies to names.
constexpr int popup_name_buffer_size = popup_geometry::max_name + 1;

// The memory-only "requested" size is not part of the files.
void load_popup_record(vorn_xml_reader& reader, popup_geometry& record) {
    // Reads the children of one single_popup_window until read_tag reports no more. Unknown tags
    // are skipped, and missing ones keep the record's defaults.
    char tag[tag_buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "name") == 0) {
            char name[popup_name_buffer_size];
            // The name is taken only when read_data succeeds; a failed read keeps the default
            // name.
            if (reader.read_data(name, sizeof name))
                record.name = name;
        } else if (strcmp(tag, "x") == 0) {
            reader.read_data(&record.x);
        } else if (strcmp(tag, "y") == 0) {
            reader.read_data(&record.y);
        } else if (strcmp(tag, "width") == 0) {
            reader.read_data(&record.width);
        } else if (strcmp(tag, "height") == 0) {
            reader.read_data(&record.height);
        } else {
            reader.skip_data();
        }
    }
}

// A name longer than a channel's is read into a buffer that shows it is too long.
constexpr int channel_name_buffer_size = channel_speech::max_name + 2;
// The longest mode word, "interrupt", and room to tell a longer word from it.
constexpr int channel_mode_buffer_size = 16;

// One entry of channel_speech_list; false when its name or mode is missing or not valid.
bool load_channel_speech_record(vorn_xml_reader& reader, channel_speech& entry) {
    // The last name and mode tags decide: each read replaces the earlier result, so a later
    // invalid name clears an earlier valid one.
    char tag[tag_buffer_size];
    bool named = false, moded = false;
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "name") == 0) {
            char name[channel_name_buffer_size];
            if (reader.read_data(name, sizeof name)) {
                entry.name = name;
                named = valid_channel_speech_name(entry.name);
            }
        } else if (strcmp(tag, "mode") == 0) {
            char mode[channel_mode_buffer_size];
            if (reader.read_data(mode, sizeof mode))
                moded = parse_channel_speech_mode(mode, &entry.mode);
        } else {
            reader.skip_data();
        }
    }
    // An entry with only a name, or only a mode, is counted as unusable by the caller.
    return named && moded;
}

} // namespace

// Fills cfg.channel_modes from single_channel_speech children; other tags are skipped whole.
void DConfig::load_channel_speech_list(vorn_xml_reader& reader, char_cfg& cfg) {
    char tag[tag_buffer_size];
    // Counted and told once: a file may hold any number of them.
    size_t unusable = 0, too_many = 0;
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "single_channel_speech") != 0) {
            reader.skip_data();
            continue;
        }
        channel_speech entry;
        if (!load_channel_speech_record(reader, entry)) {
            unusable++;
            continue;
        }
        // Speak needs no entry; the first entry of a channel stands, and a later one for the same
        // channel would only contradict it.
        if (entry.mode == channel_speech_mode::speak ||
            find_channel_speech(cfg.channel_modes, entry.name) != channel_speech_mode::speak)
            continue;
        // The name was already validated, so a false here is counted as an entry past the list's
        // capacity.
        if (!set_channel_speech(cfg.channel_modes, entry.name, entry.mode))
            too_many++;
    }
    // One warning per list instead of one per entry.
    if (unusable > 0)
        vorn_log_if(log_warnings,
                    "DConfig - %zu channel speech entries without a usable name and mode, "
                    "skipped.\n",
                    unusable);
    if (too_many > 0)
        vorn_log_if(log_warnings,
                    "DConfig - %zu channel speech entries past the %zu kept, skipped.\n", too_many,
                    channel_speech::max_entries);
}

// Inserting at the front reverses the file's order in memory.
void DConfig::load_popup_list(vorn_xml_reader& reader, char_cfg& cfg) {
    char tag[tag_buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "single_popup_window") != 0) {
            reader.skip_data();
            continue;
        }
        popup_geometry record;
        load_popup_record(reader, record);
        // The record has already been read, so the reader stays in step with the file. Once
        // max_records are held, each further record is dropped with one warning.
        if (cfg.popups.size() >= (size_t)popup_geometry::max_records) {
            vorn_log_if(log_warnings, "DConfig - too many popup window records, one skipped.\n");
            continue;
        }
        cfg.popups.insert(cfg.popups.begin(), record);
    }
}

// Starts from default_config, so tags missing from the file keep the default settings and the
// fonts in use. add then replaces a configuration of the same name in memory.
char_cfg* DConfig::load_xml_single_system_config(vorn_xml_reader& reader,
                                                 const char* expected_name) {
    char_cfg cfg = default_config();
    char tag[tag_buffer_size];
    char text[text_buffer_size];
    while (reader.read_tag(tag, sizeof tag)) {
        if (strcmp(tag, "name") == 0 || strcmp(tag, "font") == 0 ||
            strcmp(tag, "button_font") == 0) {
            if (reader.read_data(text, sizeof text)) {
                // The three string tags differ in their first letter: n for name, f for font, b
                // for button_font.
                std::string& field = tag[0] == 'n'   ? cfg.name
                                     : tag[0] == 'f' ? cfg.font
                                                     : cfg.button_font;
                field = text;
            }
        } else if (strcmp(tag, "font_size") == 0) {
            reader.read_data(&cfg.font_size);
        } else if (strcmp(tag, "button_font_size") == 0) {
            reader.read_data(&cfg.button_font_size);
        } else if (const setting_info* info = find_setting(tag)) {
            // Any key find_setting knows is read straight into the configuration's array.
            reader.read_data(&cfg[info->id]);
        } else if (strcmp(tag, "popup_window_list") == 0) {
            load_popup_list(reader, cfg);
        } else if (strcmp(tag, "channel_speech_list") == 0) {
            load_channel_speech_list(reader, cfg);
        } else if (strcmp(tag, "use_new_layout") == 0) {
            int v = 0;
            if (reader.read_data(&v))
                cfg[setting::current_layout] = v ? 1 : 0;
        } else if (strcmp(tag, "bright_color_display") == 0 ||
                   strcmp(tag, "zmud_color_display") == 0 ||
                   strcmp(tag, "gmud_color_display") == 0) {
            int v = 0;
            if (reader.read_data(&v) && v)
                cfg[setting::font_colors_setting] = tag[0] == 'b' ? 1 : tag[0] == 'z' ? 2 : 3;
        } else {
            reader.skip_data();
        }
    }
    normalise_char_cfg(cfg);

    // Nothing is added and null is returned: a configuration without a name cannot be found or
    // saved under one.
    if (cfg.name.empty()) {
        vorn_log_if(log_errors, "Error in DConfig::load_xml_single_system_config(), missing name "
                                "for loaded config.  Ignoring.\n");
        return nullptr;
    }
    // get_or_load passes the name it opened the file for, so a file whose single_config carries
    // another name cannot replace that character's configuration.
    if (expected_name && cfg.name != expected_name) {
        vorn_log_if(log_errors,
                    "Error in DConfig::load_xml_single_system_config(), got bad name '%s' for "
                    "loaded config '%s'.\n",
                    cfg.name.c_str(), expected_name);
        return nullptr;
    }
    char_cfg* stored = add(cfg);
    vorn_log_if(log_verbose, "DConfig::load_xml_single_system_config() - Font size %d, '%s'.\n",
                stored->font_size, stored->font.c_str());
    vorn_log_if(log_verbose,
                "DConfig::load_xml_single_system_config() - Button font size %d, '%s'.\n",
                stored->button_font_size, stored->button_font.c_str());
    return stored;
}

// Memory comes first, and only an unknown name reaches the disk. Null means an unsafe name, no
// directory, no file, or a file without a matching single_config.
char_cfg* DConfig::get_or_load(const char* name) {
    if (char_cfg* found = find(name))
        return found;
    const char* wanted = name ? name : "";
    vorn_log_if(log_warnings, "DConfig::get_or_load() - trying load of config '%s'.\n", wanted);
    if (!is_safe_file_name(wanted)) {
        // The name comes from the server and would become part of a path.
        vorn_log_if(log_errors,
                    "Error in DConfig::get_or_load(), config name '%s' is not usable as a file "
                    "name; it is kept in memory only.\n",
                    wanted);
        return nullptr;
    }
    if (directory.empty())
        return nullptr;

    // The old location is tried first, so it wins while both files exist. "Bob" tries
    // <dir>/Bob.cfg, then <dir>/char_configs/Bob.cfg.
    std::string old_path = path("/") + wanted + ".cfg";
    std::string new_path = path("/char_configs/") + wanted + ".cfg";
    bool old_place = false;
    FILE* f = fopen(old_path.c_str(), "rb");
    if (f) {
        vorn_log_if(log_errors,
                    "DConfig::get_or_load() - got old style per-char config file '%s'.\n",
                    old_path.c_str());
        old_place = true;
    } else {
        f = fopen(new_path.c_str(), "rb");
        if (!f) {
            vorn_log_if(log_warnings, "DConfig::get_or_load() - no config file for '%s'.\n",
                        new_path.c_str());
            return nullptr;
        }
    }
    {
        // Scoped so the reader ends before fclose closes the stream it reads.
        vorn_xml_file_reader reader(f);
        char tag[tag_buffer_size];
        while (reader.read_tag(tag, sizeof tag)) {
            // Every single_config in the file is read; ones carrying another name are rejected by
            // load_xml_single_system_config.
            if (strcmp(tag, "single_config") == 0)
                load_xml_single_system_config(reader, wanted);
            else
                reader.skip_data();
        }
    }
    fclose(f);

    // Looked up by name again, because a loaded element is stored through add.
    char_cfg* found = find(wanted);
    if (found && old_place) {
        // The old file is the only copy until the new one is in place: a failed save keeps it,
        // and the move is tried again at the next load.
        if (save_char_config_file(*found))
            unlink(old_path.c_str());
        else
            vorn_log_if(log_errors,
                        "Error in DConfig::get_or_load(), unable to move old style per-char "
                        "config file '%s' to '%s'; the old file is kept.\n",
                        old_path.c_str(), new_path.c_str());
    }
    vorn_log_if(log_warnings, "DConfig::get_or_load() - load of config '%s' success.\n", wanted);
    return found;
}

void DConfig::load_system_config_list(vorn_xml_reader& reader, std::string& previous_name) {
    char tag[tag_buffer_size];
    char text[text_buffer_size];
    int ignored = 0;
    while (reader.read_tag(tag, sizeof tag)) {
        // Reset for each tag, so a tag sscanf fails on keeps no index or field from an earlier
        // tag.
        int vote_index = -1;
        char vote_field[8] = {0};
        if (strcmp(tag, "uuid") == 0) {
            if (reader.read_data(text, sizeof text)) {
                // Cut to loaded_uuid_max characters before copying; the text buffer is far larger,
                // so this index is in range.
                text[loaded_uuid_max] = 0;
                safe_strcpy(uuid, text, uuid_size);
            }
        } else if (strcmp(tag, "uuid_create_time") == 0) {
            reader.read_data(&uuid_create_time);
        } else if (strcmp(tag, "curr_config") == 0) {
            char name[curr_config_buffer_size];
            if (reader.read_data(name, sizeof name))
                previous_name = name;
        } else if (strcmp(tag, "system_audio_enable") == 0) {
            reader.read_data(&system_audio_enable);
        } else if (strcmp(tag, "last_voting_time") == 0) {
            reader.read_data(&last_voting_time);
        } else if (strcmp(tag, "last_voting_reminder_time") == 0) {
            reader.read_data(&last_voting_reminder_time);
        } else if (strcmp(tag, "voting_reminders") == 0) {
            reader.read_data(&voting_reminders);
        } else if (sscanf(tag, "vote_menu%d_%7s", &vote_index, vote_field) == 2 &&
                   vote_index >= 0 && vote_index < vote_menu_entries &&
                   (strcmp(vote_field, "name") == 0 || strcmp(vote_field, "url") == 0)) {
            // A tag such as vote_menu3_url gives index 3 and field "url"; sscanf reads at most 7
            // field characters. Only a name marks the entry set, and save_system_config_file
            // writes set entries only.
            if (reader.read_data(text, sizeof text)) {
                vote_menu_entry& entry = vote_menu[vote_index];
                if (vote_field[0] == 'n') {
                    entry.name = text;
                    entry.set = true;
                } else {
                    entry.url = text;
                }
            }
        } else if (strcmp(tag, "bootloader_version") == 0) {
            // Read and dropped: the value is not kept.
            reader.read_data(text, sizeof text);
        } else if (strcmp(tag, "autoupdate_executable1_state") == 0 ||
                   strcmp(tag, "autoupdate_executable2_state") == 0) {
            reader.read_data(&ignored);
        } else if (strcmp(tag, "single_config") == 0) {
            // Configurations held in the system file load with no expected name, so any name is
            // accepted.
            load_xml_single_system_config(reader, nullptr);
        } else {
            reader.skip_data();
        }
    }
}

void DConfig::load_system_config_file() {
    if (directory.empty()) {
        vorn_log_if(log_errors, "Unable to load system config - no config file directory.\n");
        return;
    }
    unlink(path("/sound_version.cfg").c_str());

    std::string file = path("/mire_vale.cfg");
    vorn_log_if(log_verbose, "load_system_config_file() - using core config file name '%s'.\n",
                file.c_str());
    std::string previous_name;
    FILE* f = fopen(file.c_str(), "rb");
    if (!f) {
        vorn_log_if(log_errors, "Unable to load system config - cannot open config file '%s'.\n",
                    file.c_str());
    } else {
        vorn_xml_file_reader reader(f);
        char line[tag_buffer_size];
        // fget_line reads the first line from the same stream before the reader takes tags; that
        // line must pass the XML header check.
        if (!fget_line(f, line, sizeof line) || !reader.check_xml_header_string(line)) {
            vorn_log_if(log_errors, "Warning in load_system_config_file() - bad XML header, "
                                    "bailing.\n");
        } else {
            char tag[tag_buffer_size];
            while (reader.read_tag(tag, sizeof tag)) {
                if (strcmp(tag, "system_config_list") == 0) {
                    load_system_config_list(reader, previous_name);
                } else {
                    vorn_log_if(log_errors,
                                "DConfig::load_system_config_file() got unknown tag '%s'\n", tag);
                    reader.skip_data();
                }
            }
        }
        fclose(f);
        if (uuid[0])
            vorn_log_if(log_verbose, "load_xml_system_config() - loaded uuid '%s'.\n", uuid);
    }

    // A missing file, a bad header or a file without uuid all end here with a random DFLT
    // identifier.
    if (!uuid[0]) {
        create_default_uuid();
        vorn_log_if(log_verbose, "load_system_config_file() - created default uuid '%s'.\n", uuid);
    }
    // Runs even when the file could not be read: previous_name is then empty, and a default
    // configuration becomes current.
    setup_default_config(previous_name.c_str());
    apply_font();
}

// Every setting_table entry is written under its key, the key find_setting maps back when loading.
// Channel modes and pop-ups follow in memory order.
void DConfig::write_char_config(vorn_xml_writer& w, const char_cfg& cfg) const {
    w.write_tag("single_config", 1);
    w.write_value("name", cfg.name.c_str());
    w.write_value("font", cfg.font.c_str());
    w.write_value("font_size", cfg.font_size);
    w.write_value("button_font", cfg.button_font.c_str());
    w.write_value("button_font_size", cfg.button_font_size);
    for (const setting_info& info : setting_table)
        w.write_value(info.key, cfg[info.id]);
    w.write_tag("channel_speech_list", 1);
    for (const channel_speech& c : cfg.channel_modes) {
        w.write_tag("single_channel_speech", 1);
        w.write_value("name", c.name.c_str());
        w.write_value("mode", channel_speech_mode_name(c.mode));
        w.end_tag(nullptr, 1);
    }
    w.end_tag(nullptr, 1);
    w.write_tag("popup_window_list", 1);
    for (const popup_geometry& p : cfg.popups) {
        w.write_tag("single_popup_window", 1);
        w.write_value("name", p.name.c_str());
        w.write_value("x", p.x);
        w.write_value("y", p.y);
        w.write_value("width", p.width);
        w.write_value("height", p.height);
        w.end_tag(nullptr, 1);
    }
    w.end_tag(nullptr, 1);
    w.end_tag(nullptr, 1);
}

// Returns 0 for an unsafe name, a directory that cannot be made or checked, or a failed open or
// commit. commit is given writer.failed(), so write errors reach it.
int DConfig::save_char_config_file(const char_cfg& cfg) {
    if (!is_safe_file_name(cfg.name.c_str()))
        return 0;
    std::string dir = path("/char_configs");
    // Mode 0700: only the owner may read, write or enter the character directory.
    if (!vorn_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr)) {
        vorn_log_if(log_warnings, "Unable to create directory for config file '%s'.\n",
                    dir.c_str());
        return 0;
    }
    std::string file = dir + "/" + cfg.name + ".cfg";
    atomic_file out;
    FILE* f = out.open(file.c_str());
    if (!f) {
        vorn_log_if(log_errors, "Unable to save config file '%s'.\n", file.c_str());
        return 0;
    }
    vorn_xml_file_writer writer(f);
    write_char_config(writer, cfg);
    if (!out.commit(writer.failed())) {
        vorn_log_if(log_errors,
                    "Error in DConfig::save_char_config_file(), unable to write config file "
                    "'%s'; the previous file is kept.\n",
                    file.c_str());
        return 0;
    }
    return 1;
}

void DConfig::save_system_config_file() {
    if (directory.empty()) {
        vorn_log_if(log_errors, "Unable to save system config - no config file directory.\n");
        return;
    }
    std::string file = path("/mire_vale.cfg");
    atomic_file out;
    FILE* f = out.open(file.c_str());
    if (!f) {
        vorn_log_if(log_errors, "Unable to save system config - cannot open config file '%s'.\n",
                    file.c_str());
        return;
    }
    vorn_xml_file_writer w(f);
    if (!w.write_header()) {
        vorn_log_if(log_errors,
                    "Error in DConfig::save_system_config_file(), unable to write to system "
                    "config file '%s'.\n",
                    file.c_str());
        // Returns without calling commit when even the header cannot be written.
        return;
    }
    w.write_tag("system_config_list", 1);
    w.write_value("uuid", uuid);
    w.write_value("uuid_create_time", uuid_create_time);
    // curr_config is left out for names unfit for a file, so the next start begins with a default
    // configuration.
    if (current_char_cfg && is_safe_file_name(current_char_cfg->name.c_str()))
        w.write_value("curr_config", current_char_cfg->name.c_str());
    w.write_value("system_audio_enable", system_audio_enable);
    w.write_value("last_voting_time", last_voting_time);
    w.write_value("last_voting_reminder_time", last_voting_reminder_time);
    w.write_value("voting_reminders", voting_reminders);
    for (int i = 0; i < vote_menu_entries; i++) {
        if (!vote_menu[i].set)
            continue;
        char key[32];
        snprintf(key, sizeof key, "vote_menu%d_name", i);
        w.write_value(key, vote_menu[i].name.c_str());
        snprintf(key, sizeof key, "vote_menu%d_url", i);
        w.write_value(key, vote_menu[i].url.c_str());
    }
    // Each named character configuration is saved to its own file while this file is still open.
    // Their results are not checked here beyond their own logs, and unnamed ones are skipped.
    for (const auto& cfg : configs)
        if (!cfg->name.empty())
            save_char_config_file(*cfg);
    w.end_tag(nullptr, 1);
    w.write_newline();
    if (!out.commit(w.failed()))
        vorn_log_if(log_errors,
                    "Error in DConfig::save_system_config_file(), unable to write to system "
                    "config file '%s'; the previous file is kept.\n",
                    file.c_str());
}

// Sets the directory before loading. Fonts used during loading go to no_fonts unless attach ran
// earlier.
void load_system_config() {
    DConfig& store = DConfig::get();
    store.set_directory(vorn_client_config_directory());
    store.load_system_config_file();
    vorn_log_if(log_verbose, "load_system_config() - finished\n");
    vorn_log_if(log_verbose, "\n");
    unlink((std::string(vorn_client_config_directory()) + "/bootname.txt").c_str());
}
