// vorn_xml_writer: streaming writer of the element-and-text XML of our configuration files.
#pragma once

#include <cstdio>

// Writes indented elements to any sink (write) and keeps the stack of open elements, so that
// end_tag knows what it closes. "<", ">" and "&" in names and text are written as entities.
class vorn_xml_writer {
  public:
    // Names kept on the stack (and so written by end_tag) are cut to this many characters.
    static constexpr int max_element_text = 999;

    vorn_xml_writer();
    virtual ~vorn_xml_writer(); // frees every stack entry
    vorn_xml_writer(const vorn_xml_writer&) = delete;
    vorn_xml_writer& operator=(const vorn_xml_writer&) = delete;

    virtual int write(const char* text) = 0; // returns 1 on success, 0 when the sink failed

    // The XML declaration; its result is the write's, so an unwritable sink shows at once.
    int write_header();
    // Indentation, the opening tag, and a line break when line_break is non-zero.
    void write_tag(const char* name, int line_break);
    // Element text with "<", ">" and "&" escaped.
    void write_string(const char* text);
    // Closes the newest open element (indented when indent is non-zero); expected, when given,
    // is checked against it.
    void end_tag(const char* expected, int indent);
    void write_newline();
    // Value elements on one line, as every file of the client writes them:
    // write_tag(key, 0), write_string(value), end_tag(null, 0); integers with "%d".
    void write_value(const char* key, const char* value);
    void write_value(const char* key, int value);
    int get_depth() const;
    // True once any write to the sink failed (or an open element could not be remembered); the
    // saving code uses it to keep the old file.
    bool failed() const;

  private:
    struct stack_entry {
        stack_entry* below;
        char text[max_element_text + 1];
    };

    void emit(const char* text);
    void write_escaped(const char* text);
    void write_indent(int levels);

    stack_entry* top = nullptr;
    int depth = 0; // signed: closing more than was opened takes it below 0
    bool write_failed = false;
};

// Writes to a stdio stream that the caller opened and will close.
class vorn_xml_file_writer : public vorn_xml_writer {
  public:
    // The stream is borrowed; every text goes out as fprintf(stream, "%s", text).
    explicit vorn_xml_file_writer(FILE* stream);
    int write(const char* text) override;

  private:
    FILE* stream;
};
