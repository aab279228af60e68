// The X primary selection, reached through the toolkit's clipboard; one lock serialises use.
#include "text/clipboard.h"

#include "util/debug_log.h"

#include <mutex>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace {
std::mutex clipboard_mutex;
}

void set_clipboard_data(const std::string& text) {
    std::lock_guard<std::mutex> hold(clipboard_mutex);
    if (!wxTheClipboard->Open()) {
        vorn_log_if(log_warnings, "Error in set_clipboard_data(), unable to open clipboard.\n");
        return;
    }
    wxTheClipboard->UsePrimarySelection(true);
    // The client's text is 8-bit; each byte becomes the code point of the same value.
    wxTheClipboard->SetData(
        new wxTextDataObject(wxString(text.data(), wxConvISO8859_1, text.size())));
    wxTheClipboard->Close();
}

wxString get_clipboard_data() {
    std::lock_guard<std::mutex> hold(clipboard_mutex);
    wxString result;
    if (!wxTheClipboard->Open()) {
        vorn_log_if(log_warnings, "Error in get_clipboard_data(), unable to open clipboard.\n");
        return result;
    }
    wxTheClipboard->UsePrimarySelection(true);
    if (wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            result = data.GetText();
    }
    wxTheClipboard->Close();
    return result;
}
