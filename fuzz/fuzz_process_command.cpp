// libFuzzer target: command lines through the command path, with a real text pane behind it.
// The first byte chooses the state (login phase, connection, hidden entry, echo, separator); the
// rest is split into lines at newlines.
#include "app/client_commands.h"
#include "app/command_processor.h"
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
class fuzz_host : public command_host {
  public:
    fuzz_host() : core(model) {
        model.compute_char_widths(fixed_pitch(), false);
        model.on_resize(640, 240);
    }

    vorn_text_model model;
    ansi_display_core core;
    int phase = 0;
    bool connected_now = false;
    bool visible = true;
    bool echo_on = true;
    bool separator = true;
    std::vector<std::string> sent;
    int level = 1;
    std::string path;
    bool open = false;
    int shutdowns = 0;
    int connects = 0;

    login_phase current_login_phase() override { return (login_phase)phase; }
    bool is_connected() override { return connected_now; }
    bool input_visible() override { return visible; }
    bool local_echo_on() override { return echo_on; }
    bool separator_on() override { return separator; }
    const char* launcher_version() override { return "fuzz"; }
    const char* config_directory() override { return "/nonexistent"; }

    void main_add_text(const char* text) override { core.add_text(text); }
    void main_set_ansi_codes(int a, int b) override { core.set_ansi_codes(a, b); }
    void main_reset_colors() override { core.reset_colors(); }
    void main_refresh() override {}
    void main_follow_if_held() override { core.follow_if_held(); }
    void main_clear() override { core.clear_display(); }
    void begin_client_message() override {
        core.follow_if_held();
        core.reset_colors();
        core.add_text("\n");
    }
    void main_fill_text(const char*, int, int) override { require(false); }
    void main_fill_done() override { require(false); }
    int main_render_list_entries() override { return (int)core.run_count(); }

    void send_to_server(const char* line) override { sent.push_back(line); }
    void show_history() override { core.add_text("\nRecent Command History:\n"); }
    void shutdown() override { shutdowns++; }
    void close_connection(const char*) override { connected_now = false; }
    void clear_channels() override {}
    void send_ping() override { require(phase == (int)login_phase::playing); }
    void process_tagged_data(const char*, const char* data, int length) override {
        require(data && (int)strlen(data) == length);
    }
    std::string trust_server_key() override { return "\nNo game server key is waiting.\n"; }
    void speech_command(const char*) override {}
    void socket_connect(int) override {
        require(!connected_now);
        connects++;
    }
    void print_stdout(const char*) override { require(false); }
    std::string record_sizes_text() override { return ""; }
    std::string scrollback(const char*) override { return "\n"; }

    int debug_level() override { return level; }
    void set_debug_level(int l) override { level = l; }
    bool debug_failed() override { return false; }
    const char* debug_path() override { return path.empty() ? nullptr : path.c_str(); }
    bool debug_is_open() override { return open; }
    void debug_close() override { open = false; }
    void debug_set_file(const char* p) override {
        require(p != nullptr);
        path = p;
        open = (path.size() & 1) == 0;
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
    const uint8_t state = data[0];
    host.phase = state & 3;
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
            recognise_client_command(line.c_str(), (login_phase)host.phase, host.connected_now);
        // The fill test writes a hundred thousand lines by design; it has no input to vary.
        if (m.command == client_command::debug_fill)
            continue;

        const size_t sent_before = host.sent.size();
        const std::string text_before = pane_text(host.core);
        const bool was_connected = host.connected_now;
        process_client_command(host, line.c_str(), echo);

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
