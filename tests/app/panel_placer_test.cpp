// The placer without the main window: a plain frame and panels that record what the layout gives
// them. What a panel tells the rule reaches it, panels that may float over the main text are
// placed before the rest, and a burst of deferred requests lays out once.
#include "app/main_background.h"
#include "app/panel_placer.h"
#include "app/session_state.h"
#include "tests/support/widget_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>

namespace {

class PanelPlacer : public widget_fixture {
  protected:
    PanelPlacer() : frame(new wxFrame(nullptr, wxID_ANY, "placer")) {
        frame->SetClientSize(640, 480);
    }
    ~PanelPlacer() override { EXPECT_TRUE(destroy_and_wait(frame)); }

    // A panel that records its place under its name.
    panel_place recording(const std::string& name, bool over_main_text = false) {
        return {nullptr, [this, name](const layout_result&) { placed.push_back(name); },
                over_main_text};
    }

    wxFrame* frame;
    session_state state;
    main_background back{*frame};
    panel_placer placer{*frame, state, back};
    std::vector<std::string> placed;
};

// The main text window places what floats over it whenever its own size is set, so those panels
// must have their parents and places before it does; the rest keep the order they came in.
TEST_F(PanelPlacer, PanelsOverTheMainTextArePlacedFirst) {
    placer.add(recording("main text"));
    placer.add(recording("input line"));
    placer.add(recording("automap", true));
    placer.add(recording("buttons"));
    placer.add(recording("group", true));
    placer.layout();
    EXPECT_EQ(placed,
              (std::vector<std::string>{"automap", "group", "main text", "input line", "buttons"}));
}

// A panel's size reaches the rule with the client size and the phase: the floating map takes
// the size its panel asked for.
TEST_F(PanelPlacer, WhatAPanelTellsReachesTheRule) {
    layout_rect map;
    placer.add({[](layout_input& in) {
                    in.automap_w = 123;
                    in.automap_h = 45;
                },
                [&map](const layout_result& r) { map = r.automap.rect; }, true});
    state.set_phase(login_phase::playing);
    const layout_input in = placer.gather_layout_input();
    EXPECT_EQ(in.client_w, 640);
    EXPECT_EQ(in.client_h, 480);
    EXPECT_EQ(in.phase, login_phase::playing);
    placer.layout();
    EXPECT_EQ(map, (layout_rect{0, 0, 123, 45}));
    // The background is built for the client size.
    ASSERT_NE(back.picture().picture(), nullptr);
    EXPECT_GE(back.picture().width(), 640);
    EXPECT_GE(back.picture().height(), 480);
}

// While the server's panel commands run, requests only mark the layout due; the tick lays out
// once, however many came, and not again until another is asked for.
TEST_F(PanelPlacer, ABurstOfDeferredRequestsLaysOutOnce) {
    placer.add(recording("panel"));
    placer.defer_layout(true);
    placer.layout();
    placer.layout();
    placer.defer_layout(false);
    EXPECT_EQ(placer.layouts_done(), 0);
    EXPECT_TRUE(placed.empty());
    placer.run_pending_layout();
    placer.run_pending_layout();
    EXPECT_EQ(placer.layouts_done(), 1);
    EXPECT_EQ(placed, std::vector<std::string>{"panel"});
}

} // namespace
