// to_client_text: a toolkit string as the client's 8-bit text.
#pragma once

#include <string>
#include <wx/string.h>

struct fixed_string;

void to_client_text(const wxString& text, fixed_string& out);
void to_client_text(const wxString& text, std::string& out);
