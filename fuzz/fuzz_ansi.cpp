// libFuzzer target: the ANSI parser, fed whole and in arbitrary pieces with identical results.
#include "text/ansi_parser.h"
#include "text/color_schemes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

bool valid_flags(int flags) {
    return flags == ansi_attr_normal || flags == ansi_attr_blink || flags == ansi_attr_bright ||
           flags == ansi_attr_dim || flags == ansi_attr_reverse;
}

bool valid_code(int code) {
    return code == ansi_code_default || (code >= ansi_code_red && code <= ansi_code_white);
}

// Only what the text control can draw gets through.
bool shown_byte(unsigned char c) {
    return c == '\t' || c == '\n' || (c >= 0x1C && c <= 0x7E);
}

// Keeps the output with adjacent text joined, since pieces follow the input's cuts.
class checking_sink : public ansi_sink {
  public:
    explicit checking_sink(int lines) : lines(lines) {}

    void ansi_text(const char* text, size_t length) override {
        const std::string piece(text);
        require(piece.size() == length);
        require(!piece.empty() && (int)piece.size() <= ansi_text_chunk);
        for (unsigned char c : piece)
            require(shown_byte(c));
        if (!events.empty() && events.back()[0] == 'T')
            events.back() += piece;
        else
            events.push_back("T" + piece);
    }
    void ansi_color(int rgb, int code, int flags) override {
        require(rgb >= 0 && rgb <= 0xFFFFFF && valid_code(code) && valid_flags(flags));
        events.push_back("C" + std::to_string(rgb) + "/" + std::to_string(code) + "/" +
                         std::to_string(flags));
    }
    int ansi_visible_lines() override { return lines; }

    std::vector<std::string> events;
    int lines;
};

// The first two bytes choose the scheme (values past the four are refused and change nothing)
// and the pane's line count; the third seeds the cut lengths.
constexpr size_t header_bytes = 3;
// Pieces of 1 to this many bytes: short enough to cut most sequences in several places.
constexpr int max_piece = 19;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_bytes)
        return 0;
    select_color_scheme(color_scheme_default);
    select_color_scheme(data[0] % (color_scheme_count + 1));
    const int lines = (int)(signed char)data[1];
    unsigned seed = data[2];
    const char* input = (const char*)data + header_bytes;
    const size_t length = size - header_bytes;

    checking_sink whole_sink(lines);
    ansi_parser whole(&whole_sink);
    whole.reset_colors();
    whole.add_ansi_text(input, length);

    checking_sink cut_sink(lines);
    ansi_parser cut(&cut_sink);
    cut.reset_colors();
    size_t at = 0;
    while (at < length) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = (seed >> 16) % max_piece + 1;
        if (piece > length - at)
            piece = length - at;
        cut.add_ansi_text(input + at, piece);
        at += piece;
    }

    checking_sink byte_sink(lines);
    ansi_parser bytes(&byte_sink);
    bytes.reset_colors();
    for (size_t i = 0; i < length; i++)
        bytes.add_ansi_text(input + i, 1);

    require(cut_sink.events == whole_sink.events);
    require(byte_sink.events == whole_sink.events);
    require(cut.current_color() == whole.current_color() &&
            cut.current_flags() == whole.current_flags() && cut.in_escape() == whole.in_escape());
    require(valid_code(whole.color_code()) && valid_flags(whole.attr_flags()));
    return 0;
}
