// vorn_app: start-up in its fixed order, then the main window takes over.
#include "app/vorn_app.h"

#include "app/command_line.h"
#include "app/session_end.h"
#include "app/vorn_mw.h"
#include "audio/audio_output.h"
#include "build_settings.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "hud/pictures.h"
#include "hud/themes.h"
#include "net/ssl_context.h"
#include "services/soundpack.h"
#include "util/debug_log.h"
#include "util/random.h"
#include "util/wx_client_text.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <wx/debug.h>
#include <wx/display.h>

wxIMPLEMENT_APP_NO_MAIN(vorn_app);

bool vorn_app::boot_failure = false;
int display_client_w = 640;
int display_client_h = 480;

namespace {

// The directory in which a bare auto-open name is opened.
constexpr const char* autoopen_log_dir = "/tmp/";
constexpr const char* config_base_name = "MireVale";
constexpr int main_window_width = 984;
constexpr int main_window_height = 728;

// A failed toolkit assertion is a bug of ours; it goes to the debug log instead of a modal dialog
// that would stop the game in the middle of play.
void log_toolkit_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    vorn_log_if(log_errors, "Error in %s() - toolkit assertion '%s' failed at %s:%d: %s\n",
                (const char*)func.utf8_str(), (const char*)cond.utf8_str(),
                (const char*)file.utf8_str(), line, (const char*)msg.utf8_str());
}

// Names this build's debug log: a file directly in "/tmp" by its bare name, opened there at the
// first write (the shipped "mire_vale_kestrel.txt"); any other path as it is.
void name_debug_log(const char* path) {
    const size_t dir_length = strlen(autoopen_log_dir);
    if (strncmp(path, autoopen_log_dir, dir_length) == 0 && !strchr(path + dir_length, '/'))
        vorn_client_set_autoopen_debug_logfile_name(path + dir_length);
    else
        vorn_client_set_debug_logfile_name(path);
}

} // namespace

bool vorn_app::OnInit() {
    name_debug_log(KESTREL_DEBUG_LOG);
    vorn_log_if(log_warnings,
                "--------------------------- BOOT START --------------------------\n");

    wxSetAssertHandler(log_toolkit_assert);
    signal(SIGPIPE, SIG_IGN);
    // At logout the session manager asks with SIGTERM (or SIGHUP); the main window's tick then
    // ends the program as "//quit" does, settings saved.
    catch_session_end_signals();

    if (!init_ssl()) {
        vorn_log_if(log_errors, "Boot failed, SSL startup is broken.\n");
        boot_failure = true;
        return false;
    }

    if (!vorn_client_set_up_config_directory(config_base_name)) {
        vorn_log_if(log_errors, "Boot failed, unable to get at system config directory.\n");
        boot_failure = true;
        return false;
    }

    random_mix(global_random, (uint32_t)time(nullptr));
    create_themes();
    decode_builtin_pictures();

    create_global_fonts();

    static wx_config_fonts config_font_bridge;
    DConfig::get().attach(nullptr, &config_font_bridge);
    load_system_config();

    std::vector<std::string> converted((size_t)argc);
    std::vector<const char*> args((size_t)argc);
    for (int i = 0; i < argc; i++) {
        to_client_text(argv[i], converted[(size_t)i]);
        args[(size_t)i] = converted[(size_t)i].c_str();
    }
    read_command_line(argc, args.data());

    const DConfig& cfg = DConfig::get();
    switch_themes(cfg.get(setting::current_theme), cfg.get(setting::current_background_theme));

    vorn_mw* mw = new vorn_mw("Mire Vale", wxDefaultPosition,
                              wxSize(main_window_width, main_window_height), the_audio_engine());
    DConfig::get().attach(&mw->settings(), &config_font_bridge);
    mw->Show(true);
    // The input line takes the keyboard from the start, whatever order the window system's
    // events come in; an activation that finds the focus nowhere sends it there again.
    mw->input().focus_input_line();
    mw->Bind(wxEVT_ACTIVATE, [mw](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive())
            mw->CallAfter([mw] {
                wxWindow* focus = wxWindow::FindFocus();
                if (!focus || focus == mw)
                    mw->input().focus_input_line();
            });
    });
    SetTopWindow(mw);

    read_display_size();

    soundpack_update_settings updates;
    updates.config_dir = vorn_client_config_directory();
    updates.host = KESTREL_WEB_HOST;
    updates.port = KESTREL_SOUND_PORT;
    soundpack_start_updater(updates);
    return true;
}

void vorn_app::read_display_size() {
    int index = wxDisplay::GetFromWindow(vorn_mw::instance());
    wxDisplay display(index == wxNOT_FOUND ? 0u : (unsigned)index);
    wxRect area = display.GetClientArea();
    int w = area.GetWidth(), h = area.GetHeight();
    if (w < 1) {
        vorn_log_if(log_errors,
                    "Error in OnInit(), got bogus screen/display xsize of %d.  Setting to 640.\n",
                    w);
        w = 640;
    }
    if (h < 1) {
        vorn_log_if(log_errors,
                    "Error in OnInit(), got bogus screen/display ysize of %d.  Setting to 480.\n",
                    h);
        h = 480;
    }
    vorn_log_if(log_warnings, "OnInit(), got screen/display size of %d, %d.\n", w, h);
    display_client_w = w;
    display_client_h = h;
}

int vorn_app::OnExit() {
    vorn_log_if(log_warnings,
                "--------------------------- PROGRAM EXIT --------------------------\n");
    return 0;
}
