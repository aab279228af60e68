// The X primary selection: what the text controls copy on select and the input line pastes.
#pragma once

#include <string>
#include <wx/string.h>

void set_clipboard_data(const std::string& text);
// The toolkit text (callers turn it into client text).
wxString get_clipboard_data();
