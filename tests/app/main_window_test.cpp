// The main window under a real toolkit: resizing, focus hand-back and the close request.
#include "app/debug_log.h"
#include "app/vorn_mw.h"
#include "tests/support/process.h"
#include "tests/support/wx_event_pump.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/panel.h>

namespace {

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        log_path = dir.path() + "/log.txt";
        vorn_client_set_debug_logfile_name(log_path.c_str());
        debug_level = 2;
        events.reset(new wx_event_pump);
        mw = new vorn_mw("Mire Vale", wxDefaultPosition, wxSize(984, 728));
        mw->Show(true);
        run_for(200);
    }
    void TearDown() override {
        if (vorn_mw::instance())
            vorn_mw::instance()->Destroy();
        run_for(50);
        events.reset();
        vorn_client_debug_logfile_close();
        debug_level = 1;
    }
    void run_for(int ms) { events->run_for(ms); }
    std::string log() { return test_support::read_file(log_path); }

    test_support::temp_dir dir;
    std::string log_path;
    std::unique_ptr<wx_event_pump> events;
    vorn_mw* mw = nullptr;
};

TEST_F(MainWindow, ResizeLaysOutOnceAndIgnoresTheSameSizeAgain) {
    EXPECT_TRUE(vorn_mw::constructor_finished());
    mw->SetClientSize(800, 600);
    run_for(200);
    EXPECT_EQ(mw->last_layout().client_w, 800);
    EXPECT_EQ(mw->last_layout().client_h, 600);

    size_t before = log().size();
    wxSizeEvent again(mw->GetSize(), mw->GetId());
    again.SetEventObject(mw);
    mw->GetEventHandler()->ProcessEvent(again);
    EXPECT_NE(log().find("vorn_mw::OnResize() - ignoring double resize.\n", before),
              std::string::npos);
}

TEST_F(MainWindow, TransferFocusMain) {
    EXPECT_FALSE(mw->transfer_focus_main(nullptr));
    EXPECT_NE(log().find("Error in transfer_focus_main() - null w?\n"), std::string::npos);

    // A panel of the main window hands the focus back and asks the next tick to repeat it.
    wxPanel* panel = new wxPanel(mw);
    EXPECT_TRUE(mw->transfer_focus_main(panel));
    EXPECT_TRUE(mw->refocus_requested());
    run_for(100);
    EXPECT_FALSE(mw->refocus_requested());

    // A floating tool window keeps its focus.
    wxFrame* floating = new wxFrame(mw, wxID_ANY, "float", wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxFRAME_FLOAT_ON_PARENT);
    wxPanel* inner = new wxPanel(floating);
    EXPECT_FALSE(mw->transfer_focus_main(inner));

    // A window outside the main window: its parent gets the focus.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "other");
    wxPanel* outside = new wxPanel(other);
    EXPECT_TRUE(mw->transfer_focus_main(outside));
    other->Destroy();
}

TEST_F(MainWindow, CloseIsVetoedIntoTheExitCountdown) {
    EXPECT_FALSE(mw->Close(false));
    EXPECT_EQ(vorn_mw::instance(), mw);
    EXPECT_EQ(mw->get_exit_countdown().remaining(), exit_countdown::ticks_on_request);
    EXPECT_NE(log().find("vorn_mw system_shutdown_handler.\n"), std::string::npos);
}

} // namespace
