// vorn_app: the application object. Start-up and the exit banner; the rest lives in vorn_mw.
#pragma once

#include <wx/app.h>

class vorn_app : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    // Set when start-up failed in a way that ends the process with exit code 1.
    static bool boot_failed() { return boot_failure; }

  private:
    void read_display_size();

    static bool boot_failure;
};

// The client area of the monitor that holds the main window, for placing pop-ups.
extern int display_client_w;
extern int display_client_h;

wxDECLARE_APP(vorn_app);
