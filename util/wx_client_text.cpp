// to_client_text: encode as UTF-8, then decode into the client's 8-bit text.
#include "util/wx_client_text.h"

#include "util/client_text.h"
#include "util/fixed_string.h"

void to_client_text(const wxString& text, fixed_string& out) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    utf8_to_client_text(utf8.data(), utf8.length(), out);
}

void to_client_text(const wxString& text, std::string& out) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    utf8_to_client_text(utf8.data(), utf8.length(), out);
}
