// The button groups without a display: the hint, function-key and "dirs" tags, the layouts, what
// a click sends, the mouse rule, the faces' colors and the caption split.
#include "panels/buttons/button_model.h"

#include "tests/hud/readable_font.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_panel_host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using test_support::read_text;

namespace {

using pixel = std::array<uint8_t, 4>;
// Widens each channel of a theme color into an opaque RGBA pixel (alpha 255), so it can be
// compared directly with what vorn_bitmap::pixel returns.
pixel rgb(const vorn_color& c) {
    return {(uint8_t)c.red, (uint8_t)c.green, (uint8_t)c.blue, 255};
}

// Records one run_command call; operator== compares the line, the echo flag and the origin, so
// EXPECT_EQ can check a whole vector of calls in order.
struct sent {
    std::string line;
    bool echo;
    command_origin origin;
    bool operator==(const sent& o) const {
        return line == o.line && echo == o.echo && origin == o.origin;
    }
};

// The groups over a readable font, with every click's command, tick and follow recorded.
struct groups_fixture {
    // The members are initialized before this body runs, so groups is built before the themes are
    // created and switched; the theme calls only have to come before any face is drawn.
    groups_fixture() : groups(host, font, font) {
        create_themes();
        switch_themes(theme_blue, theme_red);
        // Copies the line into a std::string straight away, so the record does not depend on the
        // pointer after the call returns.
        groups.actions.run_command = [this](const char* line, bool echo, command_origin o) {
            commands.push_back({line, echo, o});
        };
        // Counts every follow request; the click tests show that a click that sends nothing still
        // asks to follow.
        groups.actions.follow_main = [this] { follows++; };
        // Gives the pad its eleven labels, which start disabled; DirectionButtons checks both.
        groups.pad.setup_directions();
    }
    // The number is passed apart from the name; the cases use the name only for suffixes such as
    // "t", and the number picks the button.
    void hint(const char* name, long number, const std::string& data) {
        groups.hint_setup(name, number, data.c_str());
    }
    // Tag numbers are 1-based, so hint_button(1) is buttons[0], while hint_click takes a 0-based
    // index: hint_click(2) is button 3.
    command_button_model& hint_button(int n) { return groups.hints.buttons[(size_t)(n - 1)]; }

    test_panel_host host;
    // Must stay declared before groups, because members are initialized in declaration order and
    // groups is constructed with this font.
    glyph_table font = test_support::readable_font();
    button_groups_model groups;
    std::vector<sent> commands;
    int follows = 0;
};

// Only the prefix is matched, because the warning goes on with the requested number.
const char* const bogus_hint =
    "Warning in vorn_hint_buttons::setup_button(), requested button number ";
const char* const bogus_fkey =
    "Warning in vorn_fkey_manager::setup_button(), requested button number ";

TEST(HintButtons, TagsSetLabelCommandAndState) {
    struct hint_case {
        const char* name;
        long number;
        const char* data;
        // button 3 afterwards
        const char* label;
        const char* command;
        bool enabled;
        bool warned;
    };
    // The data splits at the first newline into label and command, and later newlines stay in the
    // command. Without a command the button is disabled and its label cleared. An out-of-range
    // number warns and leaves button 3 as it was.
    const hint_case cases[] = {
        {"b3", 3, "Kill rat\nkill rat", "Kill rat", "kill rat", true, false},
        {"b3", 3, "Kill rat", "", "", false, false},
        {"b3", 3, "Kill rat\n", "", "", false, false},
        {"b3", 3, "\nkill rat", "", "kill rat", true, false},
        {"b3", 3, "Two\nlines\nof command", "Two", "lines\nof command", true, false},
        // "t" after the number: ignored whatever the data.
        {"b3t", 3, "Other\nother", "Old", "old", true, false},
        {"b13", 13, "X\nx", "Old", "old", true, true},
        {"b0", 0, "X\nx", "Old", "old", true, true},
        // A long that would narrow to 3 as an int is still out of range.
        {"b4294967299", 4294967299L, "X\nx", "Old", "old", true, true},
        {"b-1", -1, "X\nx", "Old", "old", true, true},
    };
    // Each case gets a new fixture with button 3 set to "Old\nold", so a rejected tag shows up as
    // the label "Old".
    for (const hint_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.data + "'");
        groups_fixture f;
        f.hint("b3", 3, "Old\nold");
        // The capture starts after the preset, so only the case's own tag can produce the warning.
        log_capture log(2);
        f.hint(c.name, c.number, c.data);
        const command_button_model& b = f.hint_button(3);
        EXPECT_EQ(b.get_label(), c.label);
        EXPECT_EQ(b.get_command(), c.command);
        EXPECT_EQ(b.enabled(), c.enabled);
        // For hint buttons the light follows the enabled state.
        EXPECT_EQ(b.is_lit(), c.enabled);
        EXPECT_EQ(log.text().find(bogus_hint) != std::string::npos, c.warned) << log.text();
        // Only the numbered button changes; the neighbours around button 3 and the last button
        // stay disabled.
        for (int other : {1, 2, 4, 12})
            EXPECT_FALSE(f.hint_button(other).enabled()) << other;
    }
}

TEST(HintButtons, LongTextsAreCut) {
    groups_fixture f;
    // 6000 and 7000 characters both come back cut to 400.
    f.hint("b1", 1, std::string(6000, 'L') + "\n" + std::string(7000, 'c'));
    EXPECT_EQ(f.hint_button(1).get_label(), std::string(400, 'L'));
    EXPECT_EQ(f.hint_button(1).get_command(), std::string(400, 'c'));
}

// Buttons 1, 2 and 5 are set, so there are two runs: 1 and 2, then 5 alone.
TEST(HintButtons, LayoutHidesDisabledAndStartsEachRunLower) {
    groups_fixture f;
    for (int n : {1, 2, 5})
        f.hint("b", n, "H\nh");
    // Hidden buttons take no space. Within a run the pitch is 33 (26 high plus a 7 gap), and each
    // run starts 16 lower: button 1 at +16, button 2 at 16+33=49, button 5 at 49+33+16=98.
    const hint_column_model::placement p = f.groups.hints.layout(900, 134);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(p.shown[i], i == 0 || i == 1 || i == 4) << i;
    EXPECT_EQ(p.rect[0], (button_rect{900, 134 + 16, 97, 26}));
    EXPECT_EQ(p.rect[1], (button_rect{900, 134 + 49, 97, 26}));
    EXPECT_EQ(p.rect[4], (button_rect{900, 134 + 98, 97, 26}));

    // After a clear nothing is shown, even at the origin.
    f.groups.hint_buttons_clear();
    const hint_column_model::placement none = f.groups.hints.layout(0, 0);
    for (bool shown : none.shown)
        EXPECT_FALSE(shown);
}

TEST(HintButtons, ClickSendsTheServersCommandAsServerText) {
    groups_fixture f;
    f.hint("b3", 3, "Kill rat\nkill rat");
    f.hint("b4", 4, "Quit\n//quit");
    // Index 2 is button 3, which sends its command with echo and server origin.
    f.groups.hint_click(2);
    f.groups.hint_click(3);
    // The follow counter of 3 below includes this click, which sends nothing.
    f.groups.hint_click(4); // disabled: nothing sent
    const std::vector<sent> expected = {{"kill rat", true, command_origin::server},
                                        {"//quit", true, command_origin::server}};
    EXPECT_EQ(f.commands, expected);
    EXPECT_EQ(f.follows, 3);
}

// Disconnecting turns button 1 into Connect and button 12 into Quit, and turns off all the other
// hints, the direction pad and every function key.
TEST(HintButtons, DisconnectLeavesOnlyConnectAndQuit) {
    groups_fixture f;
    for (int n = 1; n <= 12; n++)
        f.hint("b", n, "H\nh");
    f.groups.direction_buttons_enable(true);
    f.groups.logged_in();
    f.groups.fkey_setup("bf1", 1, "Look");
    f.groups.connection_closed();
    for (int n = 1; n <= 12; n++)
        EXPECT_EQ(f.hint_button(n).enabled(), n == 1 || n == 12) << n;
    EXPECT_EQ(f.hint_button(1).get_label(), "Connect");
    EXPECT_EQ(f.hint_button(12).get_label(), "Quit");
    for (const command_button_model& b : f.groups.pad.buttons)
        EXPECT_FALSE(b.enabled());
    for (const fkey_button_model& k : f.groups.keys.keys)
        EXPECT_FALSE(k.is_active());

    // The client composed these two: they run as the client's own words.
    f.groups.hint_click(0);
    f.groups.hint_click(11);
    // Clicks 0 and 11 send lowercase "connect" and "quit", not the labels.
    const std::vector<sent> expected = {{"connect", true, command_origin::client},
                                        {"quit", true, command_origin::client}};
    EXPECT_EQ(f.commands, expected);

    // Once a connection is starting, even Connect and Quit are disabled.
    f.groups.connection_starting();
    for (int n = 1; n <= 12; n++)
        EXPECT_FALSE(f.hint_button(n).enabled()) << n;
}

TEST(FunctionKeys, TagsSetCaptions) {
    struct fkey_case {
        const char* name;
        long number;
        const char* data;
        const char* caption3; // key 3 afterwards
        bool active3;
        bool warned;
    };
    // Blank lines before the caption are skipped and only the first text line is kept. Keys 9 and
    // 12 are valid but leave key 3 alone. 0, 13 and the value that would narrow to 3 all warn.
    const fkey_case cases[] = {
        {"bf3", 3, "\n\nCast fireball\nat once", "Cast fireball", true, false},
        {"bf3", 3, "", "", false, false},
        {"bf3", 3, "\n\n", "", false, false},
        {"bf9", 9, "Nine", "Old", true, false},
        {"bf12", 12, "Twelve", "Old", true, false},
        {"bf0", 0, "Zero", "Old", true, true},
        {"bf13", 13, "Thirteen", "Old", true, true},
        {"bf4294967299", 4294967299L, "Wrap", "Old", true, true},
    };
    for (const fkey_case& c : cases) {
        SCOPED_TRACE(c.name);
        groups_fixture f;
        f.groups.fkey_setup("bf3", 3, "Old");
        log_capture log(2);
        f.groups.fkey_setup(c.name, c.number, c.data);
        const fkey_button_model& k = f.groups.keys.keys[2];
        EXPECT_EQ(k.get_caption(), c.caption3);
        EXPECT_EQ(k.is_active(), c.active3);
        EXPECT_EQ(log.text().find(bogus_fkey) != std::string::npos, c.warned) << log.text();
        // Valid tags log nothing at all; the only output ever expected is the warning.
        EXPECT_EQ(log.text().empty(), !c.warned) << log.text();
        // The identifier is the zero-padded key number, whatever the caption.
        EXPECT_STREQ(k.key_identifier(), "f03");
    }
}

TEST(FunctionKeys, ClickSendsTheKeyOnlyWhilePlayingWithoutEcho) {
    groups_fixture f;
    // The host is not logged in yet, so nothing is sent, but the follow still counts toward the 3
    // below.
    f.groups.fkey_click(2);
    EXPECT_TRUE(f.commands.empty());
    f.host.logged_in = true;
    f.groups.fkey_click(2);
    f.groups.fkey_click(7);
    // Indices are 0-based: 2 sends "f03" and 7 sends "f08", with no echo and client origin.
    const std::vector<sent> expected = {{"f03", false, command_origin::client},
                                        {"f08", false, command_origin::client}};
    EXPECT_EQ(f.commands, expected);
    EXPECT_EQ(f.follows, 3);
}

TEST(FunctionKeys, LayoutAndWidth) {
    groups_fixture f;
    EXPECT_EQ(fkey_row_model::width_for_height(46), 358);
    const auto r = f.groups.keys.layout(10, 600, 46);
    // Keys start 3 in from the row's corner; at height 46 each is 41 square, with a pitch of 44
    // (41 plus 3).
    EXPECT_EQ(r[0], (button_rect{13, 603, 41, 41}));
    EXPECT_EQ(r[7], (button_rect{13 + 7 * 44, 603, 41, 41}));
    // At height 5 a key is 1 pixel and the pitch is 4, so key 2 sits at 3+4.
    EXPECT_EQ(f.groups.keys.layout(0, 0, 5)[1], (button_rect{3 + 4, 3, 1, 1}));
}

TEST(DirectionButtons, SetupLayoutAndExits) {
    groups_fixture f;
    const direction_pad_model& pad = f.groups.pad;
    // The labels follow a 3x3 compass grid read row by row, with Out in the centre, then Up and
    // Down.
    const char* labels[] = {"NW", "N", "NE", "W", "Out", "E", "SW", "S", "SE", "Up", "Down"};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(pad.buttons[(size_t)i].get_label(), labels[i]);
        EXPECT_FALSE(pad.buttons[(size_t)i].enabled());
    }
    // Down and Up share the top row, each 48 wide with a 1 pixel gap; the grid cells below are 31
    // square on a pitch of 33, starting at y 35.
    const auto r = pad.layout(900, 2);
    EXPECT_EQ(r[direction_pad_model::down], (button_rect{900, 2, 48, 31}));
    EXPECT_EQ(r[direction_pad_model::up], (button_rect{949, 2, 48, 31}));
    EXPECT_EQ(r[direction_pad_model::nw], (button_rect{900, 35, 31, 31}));
    EXPECT_EQ(r[direction_pad_model::out], (button_rect{933, 68, 31, 31}));
    EXPECT_EQ(r[direction_pad_model::se], (button_rect{966, 101, 31, 31}));

    // "dirs on AR": exit code (0 << 5) | 17 = 0x011, north and south.
    f.groups.direction_buttons_enable(true);
    // Exit bit 1 is north and bit 16 is south, the same bits the automap words use.
    f.groups.exit_code(0x011);
    for (int i = 0; i < 11; i++) {
        EXPECT_TRUE(pad.buttons[(size_t)i].enabled());
        const bool lit = i == direction_pad_model::n || i == direction_pad_model::s ||
                         i == direction_pad_model::out;
        EXPECT_EQ(pad.buttons[(size_t)i].is_lit(), lit) << labels[i];
    }
    // Out stays lit with no exits at all.
    f.groups.exit_code(0);
    EXPECT_TRUE(pad.buttons[direction_pad_model::out].is_lit());

    // North-east sends "neast" as the client's own command.
    f.groups.direction_click(direction_pad_model::ne);
    const std::vector<sent> expected = {{"neast", true, command_origin::client}};
    EXPECT_EQ(f.commands, expected);
}

// "dirs" relights ten buttons with every room: a button builds its faces again only when its
// label or light changed.
TEST(DirectionButtons, FacesAreBuiltAgainOnlyWhenTheyChange) {
    // face_builds is read as a running total per button, so the sum only grows when some button
    // rebuilds.
    groups_fixture f;
    direction_pad_model& pad = f.groups.pad;
    f.groups.direction_buttons_enable(true);
    f.groups.exit_code(0x011);
    auto builds = [&] {
        int n = 0;
        for (command_button_model& b : pad.buttons) {
            // Faces are built when they are asked for, so each count is taken after a request at
            // the pad's 31x31 size.
            b.faces_for(31, 31);
            n += b.face_builds();
        }
        return n;
    };
    const int first = builds();
    EXPECT_EQ(first, 11);
    // The same exit code and a repeated enable change no label or light, so there are no rebuilds.
    f.groups.exit_code(0x011);
    f.groups.direction_buttons_enable(true);
    EXPECT_EQ(builds(), first);
    // Only south's light changes, so exactly one button rebuilds.
    f.groups.exit_code(0x001); // south goes out
    EXPECT_EQ(builds(), first + 1);
    // render_faces forces a rebuild even though nothing changed.
    pad.buttons[0].render_faces(); // a theme change
    EXPECT_EQ(builds(), first + 2);
}

TEST(ImageButton, PushFiresOnPressToggleOnEveryPress) {
    using m = button_mouse;
    struct step {
        m event;
        bool fire;
        int state;
        bool hover;
    };
    struct mouse_case {
        const char* what;
        bool toggle;
        bool enabled;
        std::vector<step> steps;
    };
    // A push button fires only on a left press, holds state 1 until release, and drops to 0 on
    // leave. A toggle button fires and flips on any press and keeps its state on release or leave.
    // A disabled button stays in state 2, never hovers and never fires.
    const mouse_case cases[] = {
        {"push",
         false,
         true,
         {{m::enter, false, 0, true},
          {m::left_down, true, 1, true},
          {m::other, false, 1, true},
          {m::left_up, false, 0, true},
          {m::other_down, false, 0, true},
          {m::left_down, true, 1, true},
          {m::leave, false, 0, false}}},
        {"toggle",
         true,
         true,
         {{m::left_down, true, 1, false},
          {m::left_up, false, 1, false},
          {m::other_down, true, 0, false},
          {m::enter, false, 0, true},
          {m::left_down, true, 1, true},
          {m::leave, false, 1, false}}},
        {"disabled", false, false, {{m::enter, false, 2, false}, {m::left_down, false, 2, false}}},
    };
    for (const mouse_case& c : cases) {
        image_button_state s;
        s.toggle = c.toggle;
        s.set_enabled(c.enabled);
        int i = 0;
        for (const step& st : c.steps) {
            SCOPED_TRACE(std::string(c.what) + " step " + std::to_string(i++));
            const image_button_state::outcome o = s.mouse(st.event);
            EXPECT_EQ(o.fire, st.fire);
            EXPECT_EQ(s.image_state, st.state);
            EXPECT_EQ(s.hover, st.hover);
        }
    }
}

// Raised puts the light color on the top and left edges and the dark color on the bottom and
// right; sunken swaps them. The left and bottom edges are two pixels wide.
TEST(ButtonFaces, BevelColors) {
    const vorn_color c{200, 100, 0};
    // Here dark is each channel of c halved.
    const vorn_color light{255, 198, 48}, dark{100, 50, 0};
    for (bevel_style style : {bevel_style::raised, bevel_style::sunken}) {
        vorn_bitmap p(20, 12);
        make_face(p, c, style);
        const vorn_color& top = style == bevel_style::raised ? light : dark;
        const vorn_color& bottom = style == bevel_style::raised ? dark : light;
        EXPECT_EQ(p.pixel(5, 0), rgb(top));
        EXPECT_EQ(p.pixel(0, 5), rgb(top));
        EXPECT_EQ(p.pixel(1, 5), rgb(top));
        EXPECT_EQ(p.pixel(19, 5), rgb(bottom));
        EXPECT_EQ(p.pixel(5, 11), rgb(bottom));
        EXPECT_EQ(p.pixel(5, 10), rgb(bottom));
        EXPECT_EQ(p.pixel(5, 5), rgb(c));
    }
    // With no bevel the whole face, corners included, is the base color.
    vorn_bitmap flat(4, 4);
    make_face(flat, c, bevel_style::none);
    EXPECT_EQ(flat.pixel(0, 0), rgb(c));
}

TEST(ButtonFaces, FacesFollowLitStateAndTheme) {
    groups_fixture f;
    const button_theme& t = *current_button_theme();
    command_button_model& b = f.hint_button(1);
    f.hint("b1", 1, "Go\ngo");
    const button_faces& lit = b.faces_for(97, 26);
    EXPECT_EQ(lit.face[face_up].pixel(50, 3), rgb(t.slot[theme_lit_face]));
    // The hover frame leaves its corner pixels black.
    EXPECT_EQ(lit.face[face_up_hover].pixel(0, 0), rgb(color_black)); // the frame's corner
    EXPECT_EQ(lit.face[face_up_hover].pixel(10, 0), rgb(t.slot[theme_lit_hover_frame]));
    EXPECT_EQ(lit.face[face_down].pixel(50, 3), rgb(t.slot[theme_pressed_face]));
    EXPECT_EQ(lit.face[face_disabled].pixel(50, 3), rgb(t.slot[theme_disabled_face]));
    // The label centred: 2 characters of 8 pixels in a 97 pixel face.
    EXPECT_EQ(read_text(lit.face[face_up], 97 / 2 - 8, 26 / 2 - 5), "Go");
    // Unlighting switches the up face to the unlit color on the next request.
    b.set_lit(false);
    EXPECT_EQ(b.faces_for(97, 26).face[face_up].pixel(50, 3), rgb(t.slot[theme_unlit_face]));
}

TEST(ButtonFaces, FitText) {
    const glyph_table font = glyph_table::uniform(10, 10, 255);
    struct fit_case {
        std::string text;
        int width;
        int expected;
    };
    // A character fits when count times 10 is at most width minus 2: 52 gives 5 and 31 gives 2. A
    // non-empty text always gets at least 1, and the count is capped at 254.
    const fit_case cases[] = {
        {"", 100, 0},     {"abc", 100, 3}, {"abcdefghijkl", 52, 5},
        {"abcdef", 5, 1}, {"ab", 22, 2},   {std::string(300, 'x'), 100000, 254},
        {"abc", 31, 2},
    };
    for (const fit_case& c : cases)
        EXPECT_EQ(fit_text(font, c.text.c_str(), c.width), c.expected)
            << "'" << c.text << "' in " << c.width;
}

TEST(ButtonFaces, CaptionSplit) {
    const glyph_table font = glyph_table::uniform(5, 8, 255);
    struct split_case {
        std::string text;
        int width;
        const char* line1;
        const char* line2;
    };
    // Width 62: 12 characters of 5 pixels fit (60 <= 62 - 2).
    const split_case cases[] = {
        {"Look", 62, "Look", ""},
        {"cast fireball at target", 62, "cast", "fireball at"},
        {"cast fireball at target", 102, "cast fireball at", "target"},
        {"incantations galore", 42, "incantat", "galore"},
        {"a\tb\nc", 62, "a b c", ""},
        {"", 62, "", ""},
    };
    for (const split_case& c : cases) {
        const caption_lines l = split_caption(font, c.text.c_str(), c.width);
        EXPECT_EQ(l.line1, c.line1) << c.text << " in " << c.width;
        EXPECT_EQ(l.line2, c.line2) << c.text << " in " << c.width;
    }
}

// The fonts are rebuilt in place: a key splits its caption again in the new widths.
TEST(ButtonFaces, FunctionKeyCaptionSplitsAgainAfterAFontChange) {
    // The key keeps a reference to this table, so reassigning it here changes the widths the key
    // sees.
    glyph_table panel = glyph_table::uniform(5, 8, 255);
    const glyph_table small = glyph_table::uniform(4, 6, 255);
    fkey_button_model key(1, panel, small);
    key.set_fkey("cast fireball at target", true);
    key.faces_for(62, 40);
    EXPECT_EQ(key.lines().line1, "cast");
    panel = glyph_table::uniform(3, 8, 255);
    // Without render_faces the key keeps its old split; with 3-pixel glyphs, 20 characters fit in
    // 62.
    key.render_faces();
    key.faces_for(62, 40);
    EXPECT_EQ(key.lines().line1, "cast fireball at");
    EXPECT_EQ(key.lines().line2, "target");
}

// Line 2 holds at most 98 characters even where 254 fit; the space test looks inside them only.
TEST(ButtonFaces, CaptionLineTwoStopsAt98) {
    const glyph_table narrow = glyph_table::uniform(1, 8, 255);
    // 254 characters fit in 300 pixels; the first word is longer, so line 1 is cut inside it.
    const std::string first(260, 'w');
    const std::string text = first + " " + std::string(96, 'r') + " " + std::string(200, 's');
    // 1-pixel glyphs would allow 298 characters, but the cap of 254 applies.
    const caption_lines l = split_caption(narrow, text.c_str(), 300);
    EXPECT_EQ(l.line1, std::string(254, 'w'));
    // The space at position 96 is one of the last three of the 98 taken: the line ends there.
    EXPECT_EQ(l.line2, std::string(96, 'r'));
    const std::string no_space = first + " " + std::string(300, 'q');
    EXPECT_EQ(split_caption(narrow, no_space.c_str(), 300).line2, std::string(98, 'q'));
}

} // namespace
