// URL recognition in scrollback text: the scan outwards from the click and the trimming rules.
#include "text/url_finder.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes that may appear inside a URL: printable ASCII from '#' on, less the quoting characters
// that usually surround a link in prose.
bool is_url_char(char c) {
    const unsigned char u = (unsigned char)c;
    return u >= 0x23 && u <= 0x7E && c != '\'' && c != '*' && c != '`' && c != '<' && c != '>';
}

// Schemes that fix where a URL begins; matched case-sensitively.
constexpr const char* url_schemes[] = {"http://", "https://", "ftp://"};

bool scheme_at(const char* text, int length, int at) {
    for (const char* scheme : url_schemes) {
        const int n = (int)strlen(scheme);
        if (at >= 0 && length - at >= n && memcmp(text + at, scheme, (size_t)n) == 0)
            return true;
    }
    return false;
}

bool starts_with(const char* text, int length, const char* prefix) {
    const int n = (int)strlen(prefix);
    return length >= n && memcmp(text, prefix, (size_t)n) == 0;
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_nonzero_digit(char c) {
    return c >= '1' && c <= '9';
}

// Bracket pairs counted while trimming: a closing bracket is trimmed at the back only while an
// opening one of its kind was trimmed at the front.
struct bracket_pair {
    char open;
    char close;
};
constexpr bracket_pair bracket_pairs[] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
constexpr int bracket_kinds = (int)(sizeof bracket_pairs / sizeof bracket_pairs[0]);

// Opening minus closing brackets of each kind stepped over at the front.
struct bracket_depth {
    int count[bracket_kinds] = {};
};

bool is_sentence_punctuation(char c) {
    return c == ',' || c == '.' || c == '?';
}

// Steps over leading punctuation, counting the brackets it opens and closes.
int trim_front(const char* text, int start, int end, bracket_depth* depth) {
    for (; start < end; start++) {
        const char c = text[start];
        if (is_sentence_punctuation(c))
            continue;
        bool bracket = false;
        for (int k = 0; k < bracket_kinds && !bracket; k++) {
            if (c == bracket_pairs[k].open) {
                depth->count[k]++;
                bracket = true;
            } else if (c == bracket_pairs[k].close) {
                depth->count[k]--;
                bracket = true;
            }
        }
        if (!bracket)
            break;
    }
    return start;
}

// Drops trailing sentence punctuation, and closing brackets whose opening one was trimmed at
// the front; a closing bracket without such a partner belongs to the URL.
int trim_back(const char* text, int start, int end, bracket_depth* depth) {
    while (end > start) {
        const char c = text[end];
        bool dropped = is_sentence_punctuation(c);
        for (int k = 0; k < bracket_kinds && !dropped; k++) {
            if (c == bracket_pairs[k].close && depth->count[k] > 0) {
                depth->count[k]--;
                dropped = true;
            }
        }
        if (!dropped)
            break;
        end--;
    }
    return end;
}

// ':' followed by 1-9 and further digits, ending at the end of the URL or at '/'.
bool is_port_suffix(const char* url, int length, int at) {
    if (at >= length || url[at] != ':' || at + 1 >= length || !is_nonzero_digit(url[at + 1]))
        return false;
    int i = at + 2;
    while (i < length && is_digit(url[i]))
        i++;
    return i == length || url[i] == '/';
}

// Without a scheme or "www." a URL must look like a host name ending in a short top-level
// domain, optionally with a port and a path.
bool looks_like_host(const char* url, int length) {
    for (int i = 0; i < length; i++) {
        if (url[i] == ':' && (i + 1 >= length || !is_nonzero_digit(url[i + 1])))
            return false;
        if (url[i] == '.' && i + 1 < length && url[i + 1] == '.')
            return false;
    }
    for (int i = 0; i < length; i++) {
        if (url[i] != '.')
            continue;
        int j = i + 1;
        while (j < length && is_lower(url[j]))
            j++;
        const int letters = j - i - 1;
        if (letters < 2 || letters > 4)
            continue;
        if (j == length || url[j] == '/' || is_port_suffix(url, length, j))
            return true;
    }
    return false;
}

} // namespace

int find_url(const char* text, int length, int click, url_range* range) {
    if (!text || length <= 0 || click < 0 || click >= length || !is_url_char(text[click]))
        return 0;

    // Walk left to the word's beginning, or stop at a scheme, which always starts the URL.
    int start = click;
    for (int i = click;;) {
        if (scheme_at(text, length, i)) {
            start = i;
            break;
        }
        i--;
        if (i < 0) {
            start = 0;
            break;
        }
        if (!is_url_char(text[i])) {
            start = i + 1;
            break;
        }
    }

    int end = click;
    while (end + 1 < length && is_url_char(text[end + 1]))
        end++;

    bracket_depth depth;
    start = trim_front(text, start, end, &depth);
    if (start < end)
        end = trim_back(text, start, end, &depth);

    if (click < start || click > end)
        return 0;

    const bool has_scheme = scheme_at(text, length, start);
    // A word with "@" is a mail address, not a link; the last character is not looked at.
    if (!has_scheme && memchr(text + start, '@', (size_t)(end - start)))
        return 0;

    const char* url = text + start;
    const int url_length = std::min(end - start + 1, max_url_chars);
    if (!memchr(url, '.', (size_t)url_length))
        return 0;

    if (!has_scheme && !starts_with(url, url_length, "www.") && !looks_like_host(url, url_length))
        return 0;

    if (range) {
        range->first = start;
        range->last = end;
    }
    return 1;
}

int url_at_click(const char* line_text, int length, int offset, clicked_url* out) {
    if (!line_text)
        return 0;
    const int searched = std::min(length, max_url_line_chars);
    url_range range;
    if (!find_url(line_text, searched, offset, &range))
        return 0;
    if (out) {
        out->range = range;
        out->url.assign(line_text + range.first,
                        (size_t)std::min(range.last - range.first + 1, max_url_chars));
    }
    return 1;
}
