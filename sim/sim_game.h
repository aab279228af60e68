// One game session of the simulator: the greeting check, the login, the scenario's opening and
// then the command loop with its timed events (combat rounds, the game clock, channel chatter).
#pragma once

#include "sim/sim_connection.h"
#include "sim/sim_payloads.h"
#include "sim/sim_world.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace sim {

enum class scenario { play, autologin, tags, flood, quiet };

struct game_settings {
    scenario kind = scenario::play;
    std::string autologin_name = "Tester";
    int flood_mb = 0;
    // A game clock that stands still at this minute of the day (0..1439); -1: the clock runs.
    // Screenshots of a session compare equal only when the sky and the clock do not move.
    int fixed_minute = -1;
};

// The exact version the client must name in its greeting.
constexpr const char* client_version = "1.095-gtk-rc4";
// The one monster of the world, in the deep wood.
constexpr const char* rat_name = "a plague rat";

class game_session {
  public:
    game_session(connection& link, const game_settings& settings);
    // Runs the session until the client leaves, quits or fails the greeting.
    void run();

  private:
    using clock_type = std::chrono::steady_clock;
    using command_handler = void (game_session::*)(const std::string& argument);
    struct command_entry {
        const char* word;
        size_t min_length; // shortest accepted prefix
        command_handler handler;
    };
    static const command_entry command_table[];

    bool check_greeting();
    bool login_dialog();
    bool ask(const std::string& prompt, std::string* answer);
    void enter_game(const std::string& name, bool new_character);
    void tag_tour();
    void flood();
    void play_loop();
    // nested: a function key that stands for another command line.
    void handle_line(const std::string& line, bool nested = false);
    // Runs a game command by its (abbreviated) word; false when no command has that word.
    bool run_command(const std::string& word, const std::string& argument);
    void run_due_events();
    int ms_to_next_event() const;

    // Output is gathered per command and written as one chunk, as a game server does.
    void out_text(const std::string& text) { pending += wire_text(text); }
    void out_tag(const std::string& name, const std::string& data) { pending += tag(name, data); }
    void out_bare(const std::string& name) { pending += bare_tag(name); }
    void out_raw(const std::string& bytes) { pending += bytes; }
    bool flush();

    void show_room(char movement, char transition);
    void send_prompt();
    void send_vitals() { out_tag("hp", hp_payload(self)); }
    void send_sky();
    void send_group();
    void send_hints(const std::vector<hint>& hints);
    void walk(const direction& d);
    void show_in_window(const std::string& window, const std::string& text);
    void add_journal(const std::string& entry);
    int game_minute() const;
    void stop_combat();
    void combat_round();
    void sky_tick();

    // Commands.
    void cmd_look(const std::string&);
    void cmd_who(const std::string&);
    void cmd_score(const std::string&);
    void cmd_inventory(const std::string&);
    void cmd_journal(const std::string&);
    void cmd_legend(const std::string&);
    void cmd_rest(const std::string&);
    void cmd_stand(const std::string&);
    void cmd_kill(const std::string&);
    void cmd_flee(const std::string&);
    void cmd_say(const std::string&);
    void cmd_chat(const std::string&);
    void cmd_pray(const std::string&);
    void cmd_ring(const std::string&);
    void cmd_flash(const std::string&);
    // For tests of the buttons and channels: hints whose commands look like client commands,
    // channels in a given order, a flood of channel names, a diversion cut off by a dropped
    // connection.
    void cmd_probe_hints(const std::string&);
    void cmd_channels(const std::string& names);
    void cmd_channel_flood(const std::string& count);
    void cmd_flood_lines(const std::string& count);
    void cmd_drop_diverted(const std::string&);
    void cmd_make_window(const std::string& words);
    void cmd_append_to(const std::string& words);
    void cmd_drop_appended(const std::string& window);
    void cmd_panel_config(const std::string& words);
    void cmd_later(const std::string& words);
    void cmd_read(const std::string&);
    void cmd_list(const std::string&);
    void cmd_listen(const std::string&);
    void cmd_recall(const std::string&);
    void cmd_out(const std::string&);
    void cmd_time(const std::string&);
    void cmd_help(const std::string&);
    void cmd_version(const std::string&);
    void cmd_quit(const std::string&);

    connection& link;
    game_settings settings;
    std::string pending;
    std::string identity;
    std::string name;
    bool playing = false;
    bool leaving = false;

    const room* here = nullptr;
    vitals self = {142, 150, 88, 120, 97, 110};
    std::vector<int> experience = {640, 310, 150};
    bool resting = false;
    sky_view last_sky = {false, false, false};
    std::set<std::string> open_windows;
    std::vector<std::string> journal;

    bool fighting = false;
    int enemy_hp = 0;
    int round = 0;
    clock_type::time_point next_round;
    clock_type::time_point rat_back; // a slain rat comes back at this time

    // A command "later" put off: it runs as if typed once its time comes.
    bool later_pending = false;
    std::string later_line;
    clock_type::time_point later_at;

    clock_type::time_point started;
    clock_type::time_point next_sky_tick;
    int sky_ticks = 0;
};

} // namespace sim
