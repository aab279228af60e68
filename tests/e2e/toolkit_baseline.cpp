// The toolkit on its own: a frame with a menu bar, a text control and a button that shows itself
// for a moment and exits with 0. Run under the same display server as the program, what it prints
// is what the toolkit says there by itself, whatever a program does.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// Long enough for the window to be mapped, drawn and given the focus.
constexpr int shown_ms = 1500;

class baseline_app : public wxApp {
  public:
    bool OnInit() override {
        wxFrame* frame =
            new wxFrame(nullptr, wxID_ANY, "Toolkit baseline", wxDefaultPosition, wxSize(640, 480));
        wxMenuBar* bar = new wxMenuBar;
        wxMenu* menu = new wxMenu;
        menu->Append(wxID_EXIT, "&Quit\tCtrl+Q");
        bar->Append(menu, "&File");
        frame->SetMenuBar(bar);
        wxPanel* panel = new wxPanel(frame);
        wxTextCtrl* text = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(300, 30),
                                          wxTE_PROCESS_ENTER);
        new wxButton(panel, wxID_OK, "OK", wxPoint(10, 60));
        frame->Show();
        text->SetFocus();
        timer.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Destroy(); });
        timer.StartOnce(shown_ms);
        return true;
    }

  private:
    wxTimer timer;
};

} // namespace

wxIMPLEMENT_APP(baseline_app);
