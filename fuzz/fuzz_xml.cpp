// libFuzzer target: the XML reader walked like a configuration loader, and the writer fed with
// what was read.
#include "config/vorn_xml_reader.h"
#include "config/vorn_xml_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

class memory_reader : public vorn_xml_reader {
  public:
    memory_reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    int read_byte() override { return pos < size ? data[pos++] : -1; }
    bool at_end() const { return pos >= size; }

  private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

class memory_writer : public vorn_xml_writer {
  public:
    int write(const char* text) override {
        out += text;
        return 1;
    }
    std::string out;
};

// The header line is read the way the loader reads it: up to the line break, at most this many
// characters (the loader's line buffer).
constexpr size_t max_header_line = 9999;

// Destination sizes tried, from the smallest legal one to the loader's 10000-byte tag buffer.
const int dest_sizes[] = {1, 2, 5, 100, 1000, 10000};
constexpr int dest_size_count = (int)(sizeof dest_sizes / sizeof dest_sizes[0]);

// What the walk does after an opening tag, picked by a hash of the tag so that the input
// decides.
enum action { read_text, read_number, skip, descend };

uint32_t hash_of(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s; s++)
        h = (h ^ (uint8_t)*s) * 16777619u;
    return h;
}

bool all_printable(const char* s) {
    for (; *s; s++)
        if ((uint8_t)*s < 32 || (uint8_t)*s > 126)
            return false;
    return true;
}

void check_stack(const vorn_xml_reader& r) {
    const int depth = r.stack_depth();
    require(depth >= 0 && depth <= vorn_xml_reader::max_open_elements);
    const char* top = r.top_of_stack();
    require((top == nullptr) == (depth == 0));
    if (top)
        require(strlen(top) <= (size_t)vorn_xml_reader::max_element_text);
}

// A value written by the writer reads back as the same name and text.
void round_trip_text(const char* name, const char* text) {
    memory_writer w;
    w.write_value(name, text);
    memory_reader r((const uint8_t*)w.out.data(), w.out.size());
    // Escaped text is stored before the entities are replaced: room for the escaped form.
    std::vector<char> tag(w.out.size() + 1);
    std::vector<char> back(w.out.size() + 1);
    require(r.read_tag(tag.data(), (int)tag.size()) == 1);
    require(strcmp(tag.data(), name) == 0);
    require(r.read_data(back.data(), (int)back.size()) == 1);
    require(strcmp(back.data(), text) == 0);
    require(r.stack_depth() == 0);
}

void round_trip_number(const char* name, int value) {
    memory_writer w;
    w.write_value(name, value);
    memory_reader r((const uint8_t*)w.out.data(), w.out.size());
    std::vector<char> tag(w.out.size() + 1);
    int back = value ^ 1;
    require(r.read_tag(tag.data(), (int)tag.size()) == 1);
    require(strcmp(tag.data(), name) == 0);
    require(r.read_data(&back) == 1);
    require(back == value);
    require(r.stack_depth() == 0);
}

void walk(const uint8_t* data, size_t size) {
    // The first line is the header when it looks like one; a character file has none.
    const uint8_t* nl = (const uint8_t*)memchr(data, '\n', size);
    const size_t line_length = nl ? (size_t)(nl - data) : size;
    std::string line((const char*)data,
                     line_length < max_header_line ? line_length : max_header_line);
    memory_reader dummy(nullptr, 0);
    dummy.check_xml_header_string(line.c_str());
    size_t start = 0;
    if (line.compare(0, 2, "<?") == 0)
        start = nl ? line_length + 1 : size;

    memory_reader r(data + start, size - start);
    memory_writer w;
    w.write_header();
    std::vector<char> tag(10000);
    std::vector<char> text(10000);
    // Every step but the ones after the reader gave up consumes input, so this bounds the walk.
    const size_t max_steps = 4 * size + 64;
    const uint32_t line_hash = hash_of(line.c_str());
    for (size_t step = 0; step < max_steps && !r.at_end(); step++) {
        const uint32_t h = line_hash + (uint32_t)step;
        const int tag_size = dest_sizes[h % dest_size_count];
        const int depth_before = r.stack_depth();
        if (!r.read_tag(tag.data(), tag_size)) {
            require(strlen(tag.data()) < (size_t)tag_size);
            check_stack(r);
            if (r.stack_depth() < depth_before && w.get_depth() > 0)
                w.end_tag(nullptr, 1);
            continue;
        }
        require(strlen(tag.data()) < (size_t)tag_size && all_printable(tag.data()));
        require(r.stack_depth() == depth_before + 1);
        check_stack(r);

        const uint32_t t = hash_of(tag.data());
        switch ((action)(t % 4)) {
        case read_text: {
            const int text_size = dest_sizes[(t >> 8) % dest_size_count];
            if (r.read_data(text.data(), text_size)) {
                require(strlen(text.data()) < (size_t)text_size && all_printable(text.data()));
                w.write_value(tag.data(), text.data());
                round_trip_text(tag.data(), text.data());
            }
            break;
        }
        case read_number: {
            int value = 0;
            if (r.read_data(&value)) {
                w.write_value(tag.data(), value);
                round_trip_number(tag.data(), value);
            }
            break;
        }
        case skip:
            r.skip_data();
            break;
        case descend:
            w.write_tag(tag.data(), 1);
            break;
        }
        check_stack(r);
    }
    while (w.get_depth() > 0)
        w.end_tag(nullptr, 1);
    // Everything read was printable, so the writer's output is printable text in lines.
    for (char c : w.out)
        require(c == '\n' || ((uint8_t)c >= 32 && (uint8_t)c <= 126));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    walk(data, size);
    return 0;
}
