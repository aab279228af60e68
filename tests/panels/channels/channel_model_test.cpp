// The channel window's model without a display: channels in name order, the diversion and the
// combined tab, new-text marks, pages, the placeholder, the cap on channels and the tab layout.
#include "panels/channels/channel_model.h"

#include "tests/hud/readable_font.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A pane that keeps its text and what was asked of it.
struct fake_pane : channel_pane {
    // Each fake pane raises the counter it is given and lowers it on destruction, so a test can
    // check through the view how many panes the model still holds, as the cap test does after
    // filling and clearing.
    explicit fake_pane(int* alive) : alive(alive) { ++*alive; }
    ~fake_pane() override { --*alive; }
    // Appended text sets the mark that received() reports; clear_received() and refresh() both
    // drop it, which is what lets the chunk test see which panes took text between
    // reset_received() and refresh_received().
    void add_ansi_text(const char* bytes, size_t length) override {
        text.append(bytes, length);
        marked = true;
    }
    void add_text(const char* t) override { intro += t; }
    bool received() const override { return marked; }
    void clear_received() override { marked = false; }
    void refresh() override {
        refreshes++;
        marked = false;
    }
    // A pane starts out following, so the key test can only see the model's request by first
    // asking it to stop.
    bool following() const override { return follows; }
    void follow_if_held() override { follows = true; }
    void hold_if_following() override { follows = false; }
    void clear_selection() override { selection_cleared++; }
    // The rectangles are stored as given, so tests can compare tab positions and the display's top
    // edge.
    void place(const button_rect& t, const button_rect& d) override {
        tab = t;
        display = d;
    }
    void show(bool t, bool d) override {
        tab_shown = t;
        display_shown = d;
    }
    void tab_changed() override { tab_changes++; }

    int* alive;
    std::string text, intro;
    bool marked = false, follows = true;
    int refreshes = 0, selection_cleared = 0, tab_changes = 0;
    button_rect tab, display;
    bool tab_shown = false, display_shown = false;
};

// Each created pane is tied to this view's alive counter, while the placeholder has its own
// counter and so never counts among the channels.
struct fake_view : channel_view {
    std::unique_ptr<channel_pane> create_channel(const channel_record&, bool) override {
        return std::make_unique<fake_pane>(&alive);
    }
    channel_pane& placeholder() override { return blank; }
    // The last call is recorded; pager_page starts at -1 so a page number of 1 can only come from
    // the model.
    void page_button(const button_rect& p, bool shown, int page) override {
        pager = p;
        pager_shown = shown;
        pager_page = page;
    }
    int alive = 0;
    int blank_alive = 0;
    fake_pane blank{&blank_alive};
    button_rect pager;
    bool pager_shown = false;
    int pager_page = -1;
};

struct channels_fixture {
    // The model is given a 660 x 200 area and shown before any test step, so tabs and displays are
    // placed from the start.
    channels_fixture(int width = 660) : model(view, font) {
        model.set_geometry(0, 0, width, 200);
        model.set_shown(true);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& r : model.channels())
            out.push_back(r->name);
        return out;
    }
    // The downcast holds because every pane in the model comes from fake_view::create_channel.
    fake_pane& pane(const char* name) {
        return *static_cast<fake_pane*>(model.find(name)->pane.get());
    }
    // Each call opens a diversion, requires the text to be accepted, and closes it again, so no
    // diversion is left open between calls.
    void say(const char* channel, const std::string& text) {
        model.chdiv(channel);
        EXPECT_TRUE(model.channel_text(text.data(), (int)text.size()));
        model.chudiv();
    }

    // view and font are declared before model because members are built in declaration order and
    // the model's constructor takes both.
    fake_view view;
    // 8 x 10 glyphs: "123456789012345678" measures 144 x 10, so tabs are 14 high.
    glyph_table font = test_support::readable_font();
    channel_model model;
};

// Only the placeholder shows until the first diverted text; that text creates "(all)" and makes it
// current, and each later channel is inserted by name rather than by arrival.
TEST(ChannelWindow, FirstDiversionMakesAllAndTheChannelInNameOrder) {
    channels_fixture f;
    EXPECT_TRUE(f.model.placeholder_shown());
    f.say("ooc", "o\n");
    EXPECT_FALSE(f.model.placeholder_shown());
    EXPECT_EQ(f.model.current_channel()->name, "(all)");
    f.say("chat", "c\n");
    f.say("auction", "a\n");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"(all)", "auction", "chat", "ooc"}));
    EXPECT_EQ(f.pane("(all)").text, "o\nc\na\n");
    EXPECT_EQ(f.pane("chat").text, "c\n");
    EXPECT_EQ(f.pane("(all)").intro, " \nTabbed display for all channels combined.\n");
    EXPECT_EQ(f.pane("chat").intro, " \nTabbed display for channel 'chat'\n");
    // Tabs left to right in name order; only the current display shows.
    EXPECT_EQ(f.pane("(all)").tab.x, 1);
    EXPECT_LT(f.pane("auction").tab.x, f.pane("chat").tab.x);
    EXPECT_LT(f.pane("chat").tab.x, f.pane("ooc").tab.x);
    EXPECT_TRUE(f.pane("(all)").display_shown);
    EXPECT_FALSE(f.pane("chat").display_shown);
    EXPECT_TRUE(f.pane("chat").tab_shown);
}

TEST(ChannelWindow, NewTextMarksTabsUntilSelected) {
    channels_fixture f;
    f.say("chat", "hi\n");
    channel_record* chat = f.model.find("chat");
    channel_record* all = f.model.find("(all)");
    // Text arriving on "(all)" while it is current leaves it unmarked, while "chat" is marked as
    // state 1.
    EXPECT_EQ(chat->tab_state(), 1);
    EXPECT_EQ(all->tab_state(), 0); // current: never marked
    f.model.select(chat);
    EXPECT_EQ(chat->tab_state(), 0);
    EXPECT_EQ(all->tab_state(), 2);
    EXPECT_TRUE(f.pane("chat").display_shown);
    f.say("chat", "again\n");
    EXPECT_EQ(chat->tab_state(), 0);
    EXPECT_EQ(all->tab_state(), 1);
    // One repaint of a tab per change, not per run.
    const int changes = f.pane("(all)").tab_changes;
    f.say("chat", "more\n");
    EXPECT_EQ(f.pane("(all)").tab_changes, changes);
}

TEST(ChannelWindow, DiversionToAllWritesOnce) {
    channels_fixture f;
    f.say("(all)", "once\n");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"(all)"}));
    EXPECT_EQ(f.pane("(all)").text, "once\n");
}

TEST(ChannelWindow, WithoutADiversionTextIsRefused) {
    channels_fixture f;
    log_capture log(1);
    EXPECT_FALSE(f.model.channel_text("x", 1));
    f.model.chdiv("chat");
    // Ending the diversion here means both the text and the following chudiv() find no channel,
    // and each logs its own error line.
    f.model.end_diversion(); // a new connection
    EXPECT_FALSE(f.model.channel_text("x", 1));
    f.model.chudiv();
    const std::string text = log.text();
    EXPECT_NE(text.find("Error in vorn_channel_window::display_socket_data(), null divert "
                        "channel?\n"),
              std::string::npos);
    EXPECT_NE(text.find("Error in vorn_channel_window::clear_divert_channel(), null divert "
                        "channel?\n"),
              std::string::npos);
    EXPECT_EQ(f.pane("chat").text, "");
}

// Names are compared after the cut to 39 bytes: a long name does not make a channel per message.
TEST(ChannelWindow, LongNamesShareTheirFirst39Bytes) {
    channels_fixture f;
    // Both names share their first 39 bytes, so after the cut they find the same record and its
    // text collects in order.
    const std::string base(39, 'n');
    f.say((base + "-first-suffix").c_str(), "1\n");
    f.say((base + "-second").c_str(), "2\n");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"(all)", base}));
    EXPECT_EQ(f.pane(base.c_str()).text, "1\n2\n");
    // Bytes above 127 are names like any other.
    f.say("\xff\xfe", "3\n");
    EXPECT_NE(f.model.find("\xff\xfe"), nullptr);
}

// A flood of names stops at the cap; their text still reaches "(all)", once.
TEST(ChannelWindow, TenThousandNamesStayWithinTheCap) {
    channels_fixture f;
    // Each name is new and each text is a single "x" with no newline; channel creation stops at
    // max_channels, but all 10000 pieces still reach "(all)", and the earliest name, c100000, is
    // among those kept.
    for (int i = 0; i < 10000; i++)
        f.say(("c" + std::to_string(100000 + i)).c_str(), "x");
    EXPECT_EQ(f.model.channels().size(), channel_model::max_channels);
    EXPECT_EQ(f.view.alive, (int)channel_model::max_channels);
    EXPECT_EQ(f.pane("(all)").text, std::string(10000, 'x'));
    EXPECT_EQ(f.pane("c100000").text, "x");
    EXPECT_EQ(f.model.find("c109999"), nullptr);
    // 64 tabs share the width: a = 660 - 14 - 1, tw = 645 / 64 - 2.
    EXPECT_EQ(f.model.tab_width(), 645 / 64 - 2);
    EXPECT_GE(f.model.tab_width(), 1);

    // Clearing destroys every channel pane, brings back the placeholder, and the next diversion
    // creates "(all)" again.
    f.model.clear_channels();
    EXPECT_EQ(f.view.alive, 0);
    EXPECT_TRUE(f.model.placeholder_shown());
    EXPECT_TRUE(f.view.blank.tab_shown);
    f.say("chat", "again\n");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"(all)", "chat"}));
}

TEST(ChannelWindow, TabWidths) {
    struct width_case {
        int window_width;
        int channels; // besides "(all)"
        int tab_width;
    };
    // Tabs are at most W18 + H = 154 wide; a = width - 15.
    const width_case cases[] = {
        {660, 1, 154}, {660, 3, 154}, {660, 7, (645 / 8) - 2}, {100, 7, 8}, {20, 7, 1}, {1, 63, 1},
    };
    // Worked case {100, 7}: a = 100 - 15 = 85, eight tabs with "(all)", 85 / 8 - 2 = 8; for {20,
    // 7} the same sum is 5 / 8 - 2 = -2, which the model raises to 1; for {660, 7} it gives 78,
    // under the 154 limit.
    for (const width_case& c : cases) {
        channels_fixture f(c.window_width);
        for (int i = 0; i < c.channels; i++)
            f.say(("ch" + std::to_string(i)).c_str(), "t");
        EXPECT_EQ(f.model.tab_width(), c.tab_width) << c.window_width << " " << c.channels;
        EXPECT_EQ(f.model.tab_height(), 14);
        const button_rect d = f.pane("(all)").display;
        // The display starts one pixel below the 14-pixel tab row.
        EXPECT_EQ(d.y, 15);
        EXPECT_GE(d.h, 1);
    }
}

TEST(ChannelWindow, PagesAndThePlaceholder) {
    channels_fixture f;
    f.say("chat", "c");
    channel_record* all = f.model.find("(all)");
    channel_record* chat = f.model.find("chat");
    // Moving the current channel's page makes another channel current; once "chat" moves too, page
    // 0 holds nothing.
    f.model.toggle_page(all);
    EXPECT_EQ(f.model.current_channel(), chat);
    f.model.toggle_page(chat);
    // Page 0 is empty: the placeholder shows, and the channels' windows hide.
    EXPECT_TRUE(f.model.placeholder_shown());
    EXPECT_TRUE(f.view.blank.tab_shown && f.view.blank.display_shown);
    EXPECT_FALSE(f.pane("chat").tab_shown);
    // Switching shows page 1 and passes that number to the page button, and both channels' tabs
    // return.
    f.model.switch_page();
    EXPECT_EQ(f.model.page_shown(), 1);
    EXPECT_EQ(f.view.pager_page, 1);
    EXPECT_FALSE(f.model.placeholder_shown());
    EXPECT_TRUE(f.pane("chat").tab_shown);
    EXPECT_TRUE(f.pane("(all)").tab_shown);
    EXPECT_EQ(f.model.current_channel()->page, 1);
    // A new channel opens on the page shown.
    f.say("ooc", "o");
    EXPECT_EQ(f.model.find("ooc")->page, 1);
}

TEST(ChannelWindow, HiddenWindowShowsNothing) {
    channels_fixture f;
    f.say("chat", "c");
    // Hiding the window hides the channel tabs and displays, the placeholder and the page button
    // alike.
    f.model.set_shown(false);
    EXPECT_FALSE(f.pane("chat").tab_shown);
    EXPECT_FALSE(f.pane("(all)").display_shown);
    EXPECT_FALSE(f.view.blank.tab_shown);
    EXPECT_FALSE(f.view.pager_shown);
}

TEST(ChannelWindow, ChunkBracketRefreshesOnlyPanesThatTookText) {
    channels_fixture f;
    f.say("chat", "c");
    f.say("ooc", "o");
    // Marks from the earlier calls are cleared first, so only "chat" and "(all)", which take the
    // new text, are refreshed, once each.
    f.model.reset_received();
    f.say("chat", "more");
    f.model.refresh_received();
    EXPECT_EQ(f.pane("chat").refreshes, 1);
    EXPECT_EQ(f.pane("(all)").refreshes, 1);
    EXPECT_EQ(f.pane("ooc").refreshes, 0);
}

TEST(ChannelWindow, KeysReachTheCurrentDisplayOrThePlaceholder) {
    channels_fixture f;
    // With no channels yet, the follow request reaches the placeholder pane.
    f.model.current_follow(false);
    EXPECT_FALSE(f.view.blank.follows);
    EXPECT_FALSE(f.model.current_following());
    f.say("chat", "c");
    // Once a channel exists, the same request reaches the current display, which is "(all)".
    f.model.current_follow(false);
    EXPECT_FALSE(f.pane("(all)").follows);
    f.model.current_follow(true);
    EXPECT_TRUE(f.model.current_following());
    f.model.current_clear_selection();
    EXPECT_EQ(f.pane("(all)").selection_cleared, 1);
}

TEST(ChannelWindow, TabPictures) {
    // The themes must exist and be switched before current_button_theme() is read for the expected
    // face colors.
    create_themes();
    switch_themes(theme_blue, theme_red);
    const button_theme& t = *current_button_theme();
    const glyph_table font = test_support::readable_font();
    auto px = [](const vorn_bitmap& b, int x, int y) { return b.pixel(x, y); };
    auto rgb = [](const vorn_color& c) {
        return std::array<uint8_t, 4>{(uint8_t)c.red, (uint8_t)c.green, (uint8_t)c.blue, 255};
    };
    vorn_bitmap tab(60, 14);
    // State 1 draws the tab with black corners, a grey top edge, and the toggled face color
    // reaching the bottom row.
    draw_channel_tab(tab, 1, "ooc", font);
    EXPECT_EQ(px(tab, 0, 0), rgb(color_black));
    EXPECT_EQ(px(tab, 59, 0), rgb(color_black));
    EXPECT_EQ(px(tab, 10, 0), rgb(color_grey));
    EXPECT_EQ(px(tab, 2, 1), rgb(color_grey));
    EXPECT_EQ(px(tab, 10, 13), rgb(t.slot[theme_toggled_face])); // open at the bottom
    int red = 0;
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 60; x++)
            red += px(tab, x, y)[0] > 200 && px(tab, x, y)[1] < 60 && px(tab, x, y)[2] < 60;
    EXPECT_GT(red, 8);
    // The text is read from the tab's centre: "ooc" is 3 glyphs of 8 x 10, so x = 30 - 12 and y =
    // 7 - 5.
    EXPECT_EQ(test_support::read_text(tab, 60 / 2 - 12, 14 / 2 - 5), "ooc");

    // The selected tab is open towards its display as well, with the full border and corners.
    draw_channel_tab(tab, 0, "ooc", font);
    EXPECT_EQ(px(tab, 10, 7), rgb(t.slot[theme_lit_face]));
    EXPECT_EQ(px(tab, 10, 13), rgb(t.slot[theme_lit_face]));
    EXPECT_EQ(px(tab, 0, 13), rgb(color_grey));
    EXPECT_EQ(px(tab, 10, 0), rgb(color_grey));
    EXPECT_EQ(px(tab, 0, 0), rgb(color_black));
    EXPECT_EQ(px(tab, 2, 1), rgb(color_grey));
    // State 2 draws its top edge in dark grey (64, 64, 64) instead of the grey of the other two
    // states.
    draw_channel_tab(tab, 2, "ooc", font);
    EXPECT_EQ(px(tab, 10, 0), rgb(vorn_color{64, 64, 64}));

    vorn_bitmap pager(10, 10);
    // The page button's picture depends on the page: at (4, 4) page 0 draws white and page 1 draws
    // the toggled face color.
    draw_page_button(pager, 0);
    EXPECT_EQ(px(pager, 4, 4), rgb(color_white));
    EXPECT_EQ(px(pager, 2, 5), rgb(t.slot[theme_lit_face]));
    draw_page_button(pager, 1);
    EXPECT_EQ(px(pager, 3, 6), rgb(color_light_grey));
    EXPECT_EQ(px(pager, 4, 4), rgb(t.slot[theme_toggled_face]));
}

} // namespace
