// libFuzzer target: link recognition under a click, on arbitrary line bytes and click offsets.
#include "text/url_finder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

bool is_url_char(uint8_t c) {
    return c >= 0x23 && c <= 0x7E && c != '\'' && c != '*' && c != '`' && c != '<' && c != '>';
}

// Lines up to this long are also clicked at every offset; longer ones only at the chosen one.
constexpr int every_offset_limit = 256;

void check_click(const std::string& line, int click) {
    const int length = (int)line.size();
    url_range range;
    const int found = find_url(line.data(), length, click, &range);
    require(found == 0 || found == 1);
    if (found) {
        require(range.first >= 0 && range.first <= click && click <= range.last &&
                range.last < length);
        for (int i = range.first; i <= range.last; i++)
            require(is_url_char((uint8_t)line[i]));
    }

    clicked_url clicked;
    const int opened = url_at_click(line.data(), length, click, &clicked);
    require(opened == 0 || opened == 1);
    if (opened) {
        require(clicked.range.last < max_url_line_chars);
        require((int)clicked.url.size() == clicked.range.last - clicked.range.first + 1);
        require(line.compare((size_t)clicked.range.first, clicked.url.size(), clicked.url) == 0);
        require(clicked.url.find('.') != std::string::npos);
    }
    // Within the searched buffer both entry points agree.
    if (length <= max_url_line_chars)
        require(found == opened && (!found || (range.first == clicked.range.first &&
                                               range.last == clicked.range.last)));
}

} // namespace

// The first two bytes choose the click (from one before the line to one past its end), the rest
// is the line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::string line((const char*)data + 2, size - 2);
    const int length = (int)line.size();
    const int raw = data[0] | (data[1] << 8);
    check_click(line, raw % (length + 3) - 1);
    if (length <= every_offset_limit)
        for (int click = 0; click < length; click++)
            check_click(line, click);
    return 0;
}
