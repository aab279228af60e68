// The scrollback's search field in the real main window: Ctrl+F in the input line opens it right
// above the input line, in room taken from the main text (the bars above the input line move up
// with it); a query holds the view at its match; Escape gives the room back and the view follows
// again; the File menu's item opens it afresh.
#include "app/search_bar.h"
#include "config/menu_ids.h"
#include "panels/status/vorn_status_display.h"
#include "tests/app/main_window_fixture.h"
#include "text/vorn_input_window.h"
#include "text/vorn_line_edit.h"
#include "text/vorn_search_field.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/textctrl.h>

namespace {

class SearchBar : public main_window_fixture {
  protected:
    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }
};

TEST_F(SearchBar, OpensAboveTheInputLineInRoomTheMainTextGivesBack) {
    DConfig& cfg = attach_configuration();
    feed(";slogin;Ann;elogin;");
    cfg.set(setting::hpbar_enable, 1);
    main_window_parts& parts = mw->parts();
    vorn_main_window* text = parts.main_text_window;
    for (int i = 0; i < 200; i++)
        feed("an orc snarls " + std::to_string(i) + "\n");
    const wxRect main_before = text->GetRect();
    const wxRect bars_before = parts.status_display->GetRect();
    const wxRect input = parts.input_window->GetRect();
    ASSERT_TRUE(parts.status_display->IsShown());
    ASSERT_EQ(bars_before.GetBottom() + 1, input.y);

    wxKeyEvent ctrl_f(wxEVT_KEY_DOWN);
    ctrl_f.m_keyCode = 'F';
    ctrl_f.m_controlDown = true;
    parts.input_window->line_edit().key_down(ctrl_f);
    vorn_search_field& field = parts.search->field();
    ASSERT_TRUE(parts.search->is_open());
    EXPECT_TRUE(field.IsShown());
    const wxRect f = field.GetRect();
    EXPECT_EQ(f.GetBottom() + 1, input.y) << "right above the input line";
    EXPECT_EQ(f.x, input.x);
    EXPECT_EQ(f.width, input.width);
    EXPECT_EQ(f.height, field.preferred_height());
    EXPECT_EQ(parts.status_display->GetRect().GetBottom() + 1, f.y) << "the bars above it";
    EXPECT_EQ(parts.status_display->GetRect().height, bars_before.height);
    EXPECT_EQ(text->GetRect().height, main_before.height - f.height);
    EXPECT_EQ(text->GetRect().GetBottom() + 1, parts.status_display->GetRect().y);

    field.field().SetValue("ORC SNARLS 150");
    EXPECT_EQ(parts.search->prompt().status(), "Match 1 of 1");
    EXPECT_FALSE(text->is_following());

    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    field.key_down(escape);
    EXPECT_FALSE(parts.search->is_open());
    EXPECT_FALSE(field.IsShown());
    EXPECT_TRUE(text->is_following());
    EXPECT_EQ(text->GetRect(), main_before);
    EXPECT_EQ(parts.status_display->GetRect(), bars_before);

    wxCommandEvent menu(wxEVT_MENU, menu_id::search_scrollback);
    mw->ProcessWindowEvent(menu);
    EXPECT_TRUE(parts.search->is_open());
    EXPECT_TRUE(field.field().GetValue().empty()) << "a new search starts empty";
    EXPECT_EQ(parts.search->prompt().status(), "");
    cfg.set(setting::hpbar_enable, 0);
    cfg.detach_ui(&mw->settings());
}

} // namespace
