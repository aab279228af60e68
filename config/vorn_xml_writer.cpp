// vorn_xml_writer: the declaration, indented tags, escaped text and the open-element stack.
#include "config/vorn_xml_writer.h"

#include "util/debug_log.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// Debug log categories of this writer's messages.
constexpr int category_setup_error = 1;
constexpr int category_error = 4;
constexpr int category_warning = 64;

void log_xml(const char* message, int category) {
    vorn_client_debug_log_flagged(message, category, log_module_xml);
}

// Escaped text is gathered into chunks of this size before it goes to the sink, so a file sink
// is not called once per byte. The longest piece added at once is "&amp;" (5 bytes).
constexpr int escape_chunk = 256;
constexpr int longest_entity = 5;

const char* entity_for(char c) {
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    default:
        return nullptr;
    }
}

// Indentation is two spaces per level, written from this run of spaces.
const char spaces[] = "                                                                ";
constexpr int spaces_length = (int)sizeof(spaces) - 1;

} // namespace

vorn_xml_writer::vorn_xml_writer() = default;

vorn_xml_writer::~vorn_xml_writer() {
    while (top) {
        stack_entry* below = top->below;
        delete top;
        top = below;
    }
}

void vorn_xml_writer::emit(const char* text) {
    if (!write(text))
        write_failed = true;
}

void vorn_xml_writer::write_escaped(const char* text) {
    char chunk[escape_chunk];
    int used = 0;
    for (const char* p = text; *p; p++) {
        if (used > escape_chunk - 1 - longest_entity) {
            chunk[used] = 0;
            emit(chunk);
            used = 0;
        }
        const char* replacement = entity_for(*p);
        if (replacement) {
            const size_t n = strlen(replacement);
            memcpy(chunk + used, replacement, n);
            used += (int)n;
        } else {
            chunk[used++] = *p;
        }
    }
    if (used > 0) {
        chunk[used] = 0;
        emit(chunk);
    }
}

void vorn_xml_writer::write_indent(int levels) {
    if (levels <= 0)
        return;
    // Counted in 64-bit: two spaces per level of a very deep int would overflow.
    long long left = 2LL * levels;
    while (left > 0) {
        const int n = left < spaces_length ? (int)left : spaces_length;
        emit(spaces + spaces_length - n);
        left -= n;
    }
}

int vorn_xml_writer::write_header() {
    const int ok = write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
    if (!ok)
        write_failed = true;
    return ok;
}

void vorn_xml_writer::write_tag(const char* name, int line_break) {
    if (!name) {
        log_xml("Error in vorn_xml_writer::write_tag(), NULL tag.\n", category_error);
        return;
    }
    write_indent(depth);
    emit("<");
    write_escaped(name);
    emit(line_break ? ">\n" : ">");

    stack_entry* entry = new (std::nothrow) stack_entry;
    if (entry) {
        const size_t length = strnlen(name, (size_t)max_element_text);
        memcpy(entry->text, name, length);
        entry->text[length] = 0;
        entry->below = top;
        top = entry;
    } else {
        // The matching end tag would close the wrong element: the file is not worth keeping.
        write_failed = true;
    }
    if (depth < INT_MAX)
        depth++;
}

void vorn_xml_writer::write_string(const char* text) {
    if (!text) {
        log_xml("Error in vorn_xml_writer::write_string(), NULL data.\n", category_error);
        return;
    }
    write_escaped(text);
}

void vorn_xml_writer::end_tag(const char* expected, int indent) {
    if (depth > INT_MIN)
        depth--;
    if (indent && depth > 0)
        write_indent(depth);

    stack_entry* entry = top;
    const char* name = "_BOGUS_ENDING_TAG_";
    if (entry) {
        top = entry->below;
        name = entry->text;
        if (expected && strcmp(expected, name) != 0)
            log_xml("Warning in vorn_xml_writer::end_tag(), tried to close wrong tag.\n",
                    category_warning);
    } else {
        log_xml("Error in vorn_xml_writer::end_tag(), tag stack empty.\n", category_error);
    }
    emit("</");
    write_escaped(name);
    emit(">\n");
    delete entry;
}

void vorn_xml_writer::write_newline() {
    emit("\n");
}

void vorn_xml_writer::write_value(const char* key, const char* value) {
    write_tag(key, 0);
    write_string(value);
    end_tag(nullptr, 0);
}

void vorn_xml_writer::write_value(const char* key, int value) {
    // "-2147483648" is the longest int: 11 characters and the terminator.
    char number[12];
    snprintf(number, sizeof number, "%d", value);
    write_value(key, number);
}

int vorn_xml_writer::get_depth() const {
    return depth;
}

bool vorn_xml_writer::failed() const {
    return write_failed;
}

vorn_xml_file_writer::vorn_xml_file_writer(FILE* stream) : stream(stream) {
    if (!stream)
        log_xml("Error in vorn_xml_file_writer::vorn_xml_file_writer(), NULL file handle.\n",
                category_setup_error);
}

int vorn_xml_file_writer::write(const char* text) {
    if (!stream || !text)
        return 0;
    return fprintf(stream, "%s", text) < 0 ? 0 : 1;
}
