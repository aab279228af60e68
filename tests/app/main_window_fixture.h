// Test helper: the real main window under the toolkit, with a debug log of its own, the text it
// shows, and the configuration store attached to it as the program attaches it.
#pragma once

#include "app/vorn_mw.h"
#include "audio/audio_engine.h"
#include "config/dconfig.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/process.h"
#include "tests/support/widget_fixture.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <string>

class main_window_fixture : public widget_fixture {
  protected:
    // The debug log (at level 2) in the test's directory, then the window, shown and painted.
    void open_window() {
        log_path = dir.path() + "/log.txt";
        vorn_client_set_debug_logfile_name(log_path.c_str());
        debug_level = 2;
        mw = new vorn_mw("Mire Vale", wxDefaultPosition, wxSize(984, 728), audio);
        ASSERT_TRUE(show_and_wait(mw, mw->parts().main_text_window))
            << "the main text window was never painted";
    }
    void close_window() {
        DConfig::get().detach_ui(&mw->settings());
        if (vorn_mw* still = vorn_mw::instance()) {
            EXPECT_TRUE(destroy_and_wait(still));
        }
        vorn_client_debug_logfile_close();
        debug_level = 1;
    }

    // The fonts made and the store attached to the window, with the unnamed configuration at
    // its defaults when no character's is current.
    DConfig& attach_configuration() {
        create_global_fonts();
        DConfig& cfg = DConfig::get();
        cfg.attach(&mw->settings(), &fonts_bridge());
        if (!cfg.current())
            cfg.setup_default_config("");
        return cfg;
    }
    // The store keeps its fonts past a test, as in the program.
    static wx_config_fonts& fonts_bridge() {
        static wx_config_fonts bridge;
        return bridge;
    }

    std::string log() { return test_support::read_file(log_path); }
    // Bytes of the server's stream, as the socket hands them on.
    void feed(const std::string& stream) {
        mw->process_socket_data(stream.data(), (int)stream.size());
    }
    // Everything the main text window holds.
    std::string shown() { return mw->parts().main_text_window->core().all_text(); }
    // The color of the newest run holding text, packed 0xRRGGBB; -1 when there is none.
    int color_of(const std::string& text) {
        // Pieces received one after another in one color make one run, as on screen.
        std::string run;
        int rgb = -1, found = -1;
        mw->parts().main_text_window->core().for_each_run(
            [&](std::string_view piece, const vorn_run_style& style) {
                if (style.rgb != rgb)
                    run.clear();
                rgb = style.rgb;
                run += piece;
                if (run.find(text) != std::string::npos)
                    found = rgb;
            });
        return found;
    }

    test_support::temp_dir dir;
    std::string log_path;
    // The engine the window switches; nothing opens the machine's audio device.
    fake_audio_device audio_device;
    audio_engine audio{audio_device};
    vorn_mw* mw = nullptr;
};
