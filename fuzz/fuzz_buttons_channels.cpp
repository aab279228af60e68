// libFuzzer target: the button tags ("b", "bf", "bclear", "dirs") and the channel tags ("chdiv",
// "chudiv") through the real dispatcher into the button groups and the channel model, with
// diverted text, clicks, pages, faces and caption splits in between.
#include "net/tag_dispatcher.h"
#include "panels/buttons/button_model.h"
#include "panels/channels/channel_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Aborts on a broken invariant, so that libFuzzer keeps the input that broke it.
void require(bool ok) {
    if (!ok)
        abort();
}

// Every setting reads as 1, and the logged-in state follows playing, which the click case sets
// from its argument's low bit before clicking, so clicks are tried both logged in and out.
class fuzz_host : public panel_host {
  public:
    int setting_value(setting) const override { return 1; }
    bool character_logged_in() const override { return playing; }
    void open_url(const char*) override {}
    bool transfer_focus_main(wxWindow*) override { return false; }
    bool playing = true;
};

// A pane that keeps only how much text it took.
struct counting_pane : channel_pane {
    // Counts the bytes and sets marked, which received reports until clear_received or refresh
    // resets it.
    void add_ansi_text(const char*, size_t length) override {
        bytes += length;
        marked = true;
    }
    void add_text(const char*) override {}
    bool received() const override { return marked; }
    void clear_received() override { marked = false; }
    void refresh() override { marked = false; }
    bool following() const override { return true; }
    void follow_if_held() override {}
    void hold_if_following() override {}
    void clear_selection() override {}
    // Aborts if the model places the tab strip or the display with a width or height below 1; the
    // size case's widths reach -200 and its heights -20, so that is tried.
    void place(const button_rect& t, const button_rect& d) override {
        require(t.w >= 1 && t.h >= 1 && d.w >= 1 && d.h >= 1);
    }
    void show(bool, bool) override {}
    void tab_changed() override {}
    size_t bytes = 0;
    bool marked = false;
};

struct counting_view : channel_view {
    // Each channel gets its own counting_pane, owned through the returned pointer; a name longer
    // than channel_model::max_name reaching here aborts.
    std::unique_ptr<channel_pane> create_channel(const channel_record& r, bool) override {
        require(r.name.size() <= channel_model::max_name);
        return std::make_unique<counting_pane>();
    }
    channel_pane& placeholder() override { return blank; }
    // A page button must have some width and be page 0 or 1.
    void page_button(const button_rect& p, bool, int page) override {
        require(p.w >= 1 && (page == 0 || page == 1));
    }
    counting_pane blank;
};

const glyph_table& font() {
    static const glyph_table t = glyph_table::uniform(6, 13, 200);
    return t;
}

// Commands the client composes itself; anything else must leave as server text.
bool client_word(const char* line) {
    // Compared whole with strcmp, so a word with anything before or after it is not a client word.
    static const char* const words[] = {"connect", "quit", "nwest", "north", "neast", "west",
                                        "out",     "east", "swest", "south", "seast", "up",
                                        "down",    "f01",  "f02",   "f03",   "f04",   "f05",
                                        "f06",     "f07",  "f08"};
    for (const char* w : words)
        if (strcmp(line, w) == 0)
            return true;
    return false;
}

} // namespace

// Input: pieces separated by NUL bytes. A piece's first byte picks what it does; for tags the
// rest is NAME, a byte 0x01, then DATA.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the themes are created once per process and later inputs reuse them.
    static bool themed = false;
    if (!themed) {
        create_themes();
        switch_themes(theme_blue, theme_red);
        themed = true;
    }
    fuzz_host host;
    button_groups_model groups(host, font(), font());
    // Every command sent must fit max_text, and one the client composes itself must be one of the
    // listed words.
    groups.actions.run_command = [](const char* line, bool, command_origin origin) {
        require(strlen(line) <= command_button_model::max_text);
        if (origin == command_origin::client)
            require(client_word(line));
    };
    // Sets up the direction pad once, before any piece, so its clicks reach it.
    groups.pad.setup_directions();
    counting_view view;
    channel_model channels(view, font());
    channels.set_geometry(0, 0, 600, 120);
    tag_sinks sinks;
    sinks.buttons = &groups;
    sinks.channel = &channels;

    const std::string input((const char*)data, size);
    size_t start = 0;
    // A NUL at the very end leaves start equal to the size, so no empty piece follows it.
    while (start < input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string piece = input.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const unsigned char op = (unsigned char)piece[0];
        const std::string rest = piece.substr(1);
        const unsigned char arg = rest.empty() ? 0 : (unsigned char)rest[0];
        switch (op % 8) {
        case 0:
        case 1: { // a tagged message
            // "b\x01hi" gives name "b" and payload "hi"; with no 0x01 byte, the name is the first
            // 64 bytes and the payload is empty.
            const size_t split = rest.find('\x01');
            const std::string name = rest.substr(0, std::min(split, (size_t)64));
            const std::string payload = split == std::string::npos ? "" : rest.substr(split + 1);
            process_tagged_data(name.c_str(), payload.c_str(), (int)payload.size(), sinks);
            break;
        }
        case 2: // a text run
            channels.channel_text(rest.data(), (int)rest.size());
            break;
        case 3: // clicks
            // The same argument byte drives all three click kinds, each reduced to its own range.
            host.playing = arg & 1;
            groups.hint_click(arg % 13);
            groups.direction_click(arg % 12);
            groups.fkey_click(arg % 9);
            break;
        case 4: { // the player's clicks on the channel window
            const auto& list = channels.channels();
            // With no channels, r is null and select or toggle_page gets nullptr.
            channel_record* r = list.empty() ? nullptr : list[arg % list.size()].get();
            // One byte picks both the channel and the action: arg 7 with three channels picks
            // channel 1 and switch_page.
            switch (arg % 5) {
            case 0:
                channels.select(r);
                break;
            case 1:
                channels.toggle_page(r);
                break;
            case 2:
                channels.switch_page();
                break;
            case 3:
                channels.clear_channels();
                break;
            default:
                channels.end_diversion();
                break;
            }
            break;
        }
        case 5: // the window's size
            // Width runs from -200 to 820 and height from -20 to 228, since op>>3 is at most 31
            // here.
            channels.set_geometry(0, 0, arg * 4 - 200, (int)(op >> 3) * 8 - 20);
            break;
        case 6: { // faces at a size the input picks
            // Width runs from 1 to 120, and height from 1 to 32 because op>>3 never exceeds 31.
            const int w = 1 + arg % 120, h = 1 + (op >> 3) % 40;
            groups.hints.buttons[arg % hint_column_model::count].faces_for(w, h);
            fkey_button_model& key = groups.keys.keys[arg % fkey_row_model::count];
            key.faces_for(w, h);
            require(key.lines().line2.size() <= (size_t)max_caption_line2);
            // Splits the piece's own text at the same width, so arbitrary captions are tried.
            const caption_lines l = split_caption(font(), rest.c_str(), w);
            require(l.line2.size() <= (size_t)max_caption_line2);
            break;
        }
        default: // the connection's life
            // The argument's low bit picks closing or starting.
            if (arg & 1)
                groups.connection_closed();
            else
                groups.connection_starting();
            break;
        }
        // Checked after every piece, so a broken bound is caught by the piece that caused it.
        require(channels.channels().size() <= channel_model::max_channels);
        require(channels.tab_width() >= 1);
        for (const command_button_model& b : groups.hints.buttons)
            require(b.get_label().size() <= command_button_model::max_text &&
                    b.get_command().size() <= command_button_model::max_text);
    }
    // Runs once after all pieces, over whatever channels and marks they left.
    channels.refresh_received();
    return 0;
}
