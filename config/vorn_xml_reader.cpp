// vorn_xml_reader: the header check, tags, element text, skipping and the open-element stack.
#include "config/vorn_xml_reader.h"

#include "util/args.h"
#include "util/debug_log.h"
#include "util/fixed_string.h"

#include <cstring>
#include <new>

namespace {

// Debug log categories of this reader's messages.
constexpr int category_setup_error = 1;
constexpr int category_error = 4;
constexpr int category_warning = 64;
constexpr int category_header = 128;

void log_xml(const char* message, int category) {
    vorn_client_debug_log_flagged(message, category, log_module_xml);
}

// The only character entities of our files, in both directions.
struct entity {
    const char* text;
    size_t length;
    char character;
};
const entity entities[] = {
    {"&lt;", 4, '<'},
    {"&gt;", 4, '>'},
    {"&amp;", 5, '&'},
};

// The two attributes the declaration must carry, with the complaints about each.
struct header_attribute {
    const char* name;
    size_t length;
    const char* no_equals;
    const char* no_opening_quote;
    const char* no_closing_quote;
};
const header_attribute header_attributes[] = {
    {"version", 7,
     "Warning in vorn_xml_reader::check_xml_header_string(), 'version' tag found, but no version.",
     "Warning in vorn_xml_reader::check_xml_header_string(), 'version' tag found, but no opening "
     "version quote.",
     "Warning in vorn_xml_reader::check_xml_header_string(), 'version' tag found, but no closing "
     "version quote."},
    {"encoding", 8,
     "Warning in vorn_xml_reader::check_xml_header_string(), 'encoding' tag found, but no "
     "encoding.",
     "Warning in vorn_xml_reader::check_xml_header_string(), 'encoding' tag found, but no opening "
     "encoding quote.",
     "Warning in vorn_xml_reader::check_xml_header_string(), 'encoding' tag found, but no closing "
     "encoding quote."},
};
constexpr int header_version = 0;
constexpr int header_encoding = 1;

const char* skip_spaces(const char* p) {
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

// The header line normally comes without its line break; one that kept it ends there too.
bool at_line_end(const char* p) {
    return *p == 0 || *p == '\n' || *p == '\r';
}

bool is_printable(int c) {
    return c >= 32 && c <= 126;
}

} // namespace

vorn_xml_reader::vorn_xml_reader() = default;

vorn_xml_reader::~vorn_xml_reader() {
    while (top) {
        stack_entry* below = top->below;
        delete top;
        top = below;
    }
}

int vorn_xml_reader::next_byte() {
    if (abandoned)
        return -1;
    const int c = read_byte();
    // Anything outside the byte range is taken as the end rather than stored as a wrong byte.
    return (c < 0 || c > 255) ? -1 : c;
}

int vorn_xml_reader::skip_to_open_bracket() {
    for (;;) {
        const int c = next_byte();
        if (c < 0)
            return 0;
        if (c == '<')
            return 1;
    }
}

int vorn_xml_reader::check_xml_header_string(const char* line) {
    if (!arg_equal(line, "<?xml")) {
        log_xml("Warning in vorn_xml_reader::check_xml_header_string(), missing opening '<?xml' "
                "tag.",
                category_header);
        return 0;
    }
    const char* p = next_arg(line);
    if (!p) {
        log_xml("Warning in vorn_xml_reader::check_xml_header_string(), didn't get either "
                "version or encoding.",
                category_header);
        return 0;
    }
    bool seen[2] = {false, false};
    // The first attribute is always examined (next_arg found a word); "?>" or the end of the
    // line after an attribute ends the declaration.
    do {
        int which = -1;
        for (int i = 0; i < 2; i++)
            if (strncmp(p, header_attributes[i].name, header_attributes[i].length) == 0)
                which = i;
        if (which < 0) {
            log_xml("Warning in vorn_xml_reader::check_xml_header_string(), unknown tag found.",
                    category_header);
            return 0;
        }
        const header_attribute& attr = header_attributes[which];
        p = skip_spaces(p + attr.length);
        if (*p != '=') {
            log_xml(attr.no_equals, category_header);
            return 0;
        }
        p = skip_spaces(p + 1);
        if (*p != '"') {
            log_xml(attr.no_opening_quote, category_header);
            return 0;
        }
        // The value itself is not examined.
        p = strchr(p + 1, '"');
        if (!p) {
            log_xml(attr.no_closing_quote, category_header);
            return 0;
        }
        p = skip_spaces(p + 1);
        seen[which] = true;
    } while (!at_line_end(p) && strncmp(p, "?>", 2) != 0);

    if (seen[header_version] && seen[header_encoding])
        return 1;
    // The loop only ends after an attribute was read, so exactly one of the two is missing.
    if (seen[header_version])
        log_xml("Warning in vorn_xml_reader::check_xml_header_string(), didn't get encoding.",
                category_header);
    else
        log_xml("Warning in vorn_xml_reader::check_xml_header_string(), didn't get version.",
                category_header);
    return 0;
}

int vorn_xml_reader::read_tag(char* dest, int size) {
    if (!dest) {
        log_xml("Error in vorn_xml_reader::read_tag(), NULL dest?", category_error);
        return 0;
    }
    if (size <= 0) {
        log_xml("Error in vorn_xml_reader::read_tag(), dest is too small?", category_error);
        return 0;
    }
    dest[0] = 0;
    // Text between elements (line breaks, indentation, the rest of an unreadable element) is
    // passed over without a word.
    if (!skip_to_open_bracket())
        return 0;
    if (!read_block(dest, size, 1))
        return 0;
    if (dest[0] == '/') {
        pop_stack_entry(dest);
        return 0;
    }
    return push_stack_entry(dest);
}

int vorn_xml_reader::read_data(char* dest, int size) {
    if (!dest) {
        log_xml("Error in vorn_xml_reader::read_data(char[]), NULL dest?", category_error);
        return 0;
    }
    if (size <= 0) {
        log_xml("Error in vorn_xml_reader::read_data(char[]), dest is too small?", category_error);
        return 0;
    }
    if (!read_block(dest, size, 0))
        return 0;
    read_closing_tag();
    return 1;
}

int vorn_xml_reader::read_data(int* out) {
    if (!out) {
        log_xml("Error in vorn_xml_reader::read_data(int), NULL dest?", category_error);
        return 0;
    }
    char text[max_number_text + 1];
    if (!read_block(text, (int)sizeof text, 0))
        return 0;
    read_closing_tag();
    int value = 0;
    if (!arg_to_int(text, &value)) {
        fixed_string message("Warning in vorn_xml_reader::read_data(int) - got non-number'");
        message.append(text);
        message.append("'.");
        log_xml(message.c_str(), category_warning);
        return 0;
    }
    *out = value;
    return 1;
}

void vorn_xml_reader::read_closing_tag() {
    // The element is closed whatever came back: at end of input or with unprintable bytes the
    // buffer still holds the (terminated) text read so far, and pop_stack_entry reports it.
    char closing[max_element_text + 1];
    read_block(closing, (int)sizeof closing, 1);
    pop_stack_entry(closing);
}

void vorn_xml_reader::skip_data() {
    if (!top) {
        log_xml("Error in vorn_xml_reader::skip_data() - you must read at least the opening tag "
                "before skipping data.",
                category_error);
        return;
    }
    const stack_entry* skipped = top;
    char block[max_element_text + 1];
    for (;;) {
        for (;;) {
            const int c = next_byte();
            if (c < 0) {
                log_xml("Warning in vorn_xml_reader::skip_data() - unable to read chunk?",
                        category_warning);
                return;
            }
            if (c == '<')
                break;
            if (c == '>')
                log_xml("Warning in vorn_xml_reader::skip_chunk(), got closing bracket?",
                        category_warning);
        }
        if (!read_block(block, (int)sizeof block, 1)) {
            log_xml("Warning in vorn_xml_reader::skip_data() - unable to read block?",
                    category_warning);
            return;
        }
        if (block[0] == '!')
            continue;
        if (block[0] == '/') {
            // Compared before the pop: once popped, the entry is gone.
            const bool finished = top == skipped;
            pop_stack_entry(block);
            if (finished)
                return;
            continue;
        }
        if (!push_stack_entry(block))
            return;
    }
}

int vorn_xml_reader::read_block(char* dest, int size, int expect_closing_bracket) {
    if (!dest) {
        log_xml("Error in vorn_xml_reader::read_block(), NULL dest?", category_error);
        return 0;
    }
    if (size <= 0) {
        log_xml("Error in vorn_xml_reader::read_block(), dest is too small?", category_error);
        return 0;
    }
    int stored = 0;
    int unprintable = 0;
    int bracket;
    for (;;) {
        bracket = next_byte();
        if (bracket < 0) {
            log_xml("Warning in vorn_xml_reader::read_block(), file corruption - got EOF before "
                    "trailing bracket.",
                    category_warning);
            dest[stored] = 0;
            return 0;
        }
        if (bracket == '<' || bracket == '>')
            break;
        // Bytes beyond the buffer are dropped; the scan still runs to the bracket so that the
        // next read starts after it.
        if (stored < size - 1) {
            dest[stored++] = (char)bracket;
            if (!is_printable(bracket))
                unprintable++;
        }
    }
    if (bracket == '<' && expect_closing_bracket)
        log_xml("Warning in vorn_xml_reader::read_block(), got second open bracket?",
                category_warning);
    else if (bracket == '>' && !expect_closing_bracket)
        log_xml("Warning in vorn_xml_reader::read_block(), got second closing bracket?",
                category_warning);
    dest[stored] = 0;
    // Tabs, line breaks, NUL and 8-bit bytes never belong in our files: refuse the block.
    if (unprintable)
        return 0;
    compact_string(dest);
    return 1;
}

void vorn_xml_reader::compact_string(char* text) {
    if (!text)
        return;
    // Replacing only ever shortens the text, so one forward pass with a lagging writer suffices.
    const char* r = text;
    char* w = text;
    while (*r) {
        if (*r == '&') {
            const entity* found = nullptr;
            for (const entity& e : entities)
                if (strncmp(r, e.text, e.length) == 0)
                    found = &e;
            if (found) {
                *w++ = found->character;
                r += found->length;
                continue;
            }
            log_xml("Warning in vorn_xml_reader::compact_string(), unknown '&' conversion found?",
                    category_warning);
        }
        *w++ = *r++;
    }
    *w = 0;
}

void vorn_xml_reader::pop_stack_entry(const char* text) {
    if (!text)
        text = "";
    const char* name = text + 1;
    if (text[0] != '/') {
        fixed_string message(
            "Warning in vorn_xml_reader::pop_stack_entry() - got bad closing tag '");
        message.append(text);
        message.append("'?");
        log_xml(message.c_str(), category_warning);
        name = text;
    }
    if (!top) {
        // A closing tag with nothing open: report it and leave the (empty) stack alone.
        fixed_string message("Warning in vorn_xml_reader::pop_stack_entry() - got closing tag '");
        message.append(name);
        message.append("' with no open element.");
        log_xml(message.c_str(), category_warning);
        return;
    }
    stack_entry* entry = top;
    top = entry->below;
    depth--;
    if (strcmp(name, entry->text) != 0) {
        fixed_string message("Warning in vorn_xml_reader::pop_stack_entry() - popped tag '");
        message.append(name);
        message.append("' did not match expected tag '");
        message.append(entry->text);
        message.append("'.");
        log_xml(message.c_str(), category_warning);
    }
    delete entry;
}

int vorn_xml_reader::push_stack_entry(const char* text) {
    stack_entry* entry = depth < max_open_elements ? new (std::nothrow) stack_entry : nullptr;
    if (!entry) {
        // Going on would leave the stack out of step with the file; stopping reads like a file
        // that ends here, which every caller already handles.
        log_xml("Warning in vorn_xml_reader::push_stack_entry() - too many open elements, "
                "ignoring the rest of the input.",
                category_warning);
        abandoned = true;
        return 0;
    }
    const size_t length = strnlen(text, (size_t)max_element_text);
    memcpy(entry->text, text, length);
    entry->text[length] = 0;
    entry->below = top;
    top = entry;
    depth++;
    return 1;
}

int vorn_xml_reader::stack_depth() const {
    return depth;
}

const char* vorn_xml_reader::top_of_stack() const {
    return top ? top->text : nullptr;
}

vorn_xml_file_reader::vorn_xml_file_reader(FILE* stream) : stream(stream) {
    if (!stream)
        log_xml("Error in vorn_xml_file_reader::vorn_xml_file_reader(), NULL file handle.",
                category_setup_error);
}

int vorn_xml_file_reader::read_byte() {
    return stream ? fgetc(stream) : -1;
}
