// libFuzzer target: command lines through the command path, with a real text pane behind it.
// The first byte chooses the state (login phase, connection, hidden entry, echo, separator); the
// rest is split into lines at newlines.
#include "app/client_commands.h"
#include "hud/glyph_table.h"
#include "text/ansi_display_core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok)
        abort();
}

glyph_table& fixed_pitch() {
    static glyph_table table = glyph_table::uniform(8, 12, 255);
    return table;
}

// Everything the program would do, kept in memory: no file, socket or process is touched.
class fuzz_host : public command_pane,
                  public command_connection,
                  public command_input,
                  public debug_log_control {
  public:
    fuzz_host() : core(model) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(640, 240);
    }

    vorn_text_model model;
    ansi_display_core core;
    int phase_number = 0;
    bool connected_now = false;
    bool visible = true;
    bool echo_on = true;
    bool separator = true;
    std::vector<std::string> sent;
    int debug_level = 1;
    std::string debug_path;
    bool open = false;
    int shutdowns = 0;
    int connects = 0;

    command_kit kit() {
        return {*this,
                *this,
                *this,
                *this,
                [this] { shutdowns++; },
                [](const char*, const char* data, int length) {
                    require(data && (int)strlen(data) == length);
                },
                [](const char*) {},
                [] {},
                [] { return "fuzz"; },
                [] { return "/nonexistent"; },
                [](const char*) { require(false); },
                [] { return std::string(); }};
    }

    // command_connection
    login_phase phase() override { return (login_phase)phase_number; }
    bool connected() override { return connected_now; }
    void send(const char* line) override { sent.push_back(line); }
    void connect(int) override {
        require(!connected_now);
        connects++;
    }
    void close(const char*) override { connected_now = false; }
    void send_ping() override { require(phase_number == (int)login_phase::playing); }
    std::string trust_refused_key() override { return "\nNo game server key is waiting.\n"; }

    // command_input
    bool typing_shown() override { return visible; }
    bool local_echo_on() override { return echo_on; }
    bool separator_on() override { return separator; }
    void show_history() override { core.add_text("\nRecent Command History:\n"); }

    // command_pane
    void add_text(const char* text) override { core.add_text(text); }
    void set_ansi_codes(int a, int b) override { core.set_ansi_codes(a, b); }
    void reset_colors() override { core.reset_colors(); }
    void refresh() override {}
    void follow_if_held() override { core.follow_if_held(); }
    void clear() override { core.clear_display(); }
    void begin_client_message() override {
        core.follow_if_held();
        core.reset_colors();
        core.add_text("\n");
    }
    void fill_text(const char*, int, int) override { require(false); }
    void fill_done() override { require(false); }
    int run_count() override { return (int)core.run_count(); }
    std::string scrollback(const char*) override { return "\n"; }

    // debug_log_control
    int level() override { return debug_level; }
    void set_level(int l) override { debug_level = l; }
    bool failed() override { return false; }
    const char* path() override { return debug_path.empty() ? nullptr : debug_path.c_str(); }
    bool is_open() override { return open; }
    void close() override { open = false; }
    void set_file(const char* p) override {
        require(p != nullptr);
        debug_path = p;
        open = (debug_path.size() & 1) == 0;
    }
};

// All text the pane holds.
std::string pane_text(ansi_display_core& core) {
    return core.all_text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    fuzz_host host;
    command_kit pieces = host.kit();
    const uint8_t state = data[0];
    host.phase_number = state & 3;
    host.connected_now = (state & 4) != 0;
    host.visible = (state & 8) == 0;
    host.echo_on = (state & 16) != 0;
    host.separator = (state & 32) != 0;
    const bool echo = (state & 64) != 0;

    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        // The command path receives C strings: a NUL ends the line.
        std::string line = input.substr(start, end - start);
        line.resize(strlen(line.c_str()));
        start = end + 1;

        const client_command_match m =
            recognise_client_command(line.c_str(), host.phase(), host.connected_now);
        // The fill test writes a hundred thousand lines by design; it has no input to vary.
        if (m.command == client_command::debug_fill)
            continue;

        const size_t sent_before = host.sent.size();
        const std::string text_before = pane_text(host.core);
        const bool was_connected = host.connected_now;
        process_client_command(pieces, line.c_str(), echo);

        if (m.command == client_command::send_line) {
            // A line for the server goes out once, unchanged, and is shown only by the echo.
            require(was_connected);
            require(host.sent.size() == sent_before + 1 && host.sent.back() == line);
            const bool echoed = echo && host.echo_on && host.visible;
            if (!echoed)
                require(pane_text(host.core) == text_before);
        }
        // Hidden entry never reaches the pane through the echo.
        if (!host.visible && m.command == client_command::send_line)
            require(pane_text(host.core) == text_before);
        // Offline words never reach the server.
        if (m.command == client_command::ignored || m.command == client_command::offline_connect)
            require(host.sent.size() == sent_before);
    }
    return 0;
}
