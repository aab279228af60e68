// vorn_xml_reader: pull reader of the element-and-text XML our configuration files are kept in.
#pragma once

#include <cstdio>

// Reads opening tags, element text and closing tags from any byte source (read_byte) and keeps
// the stack of open elements, so that a closing tag that does not match is reported. Only
// printable ASCII text and the entities &lt; &gt; &amp; are accepted; there are no attributes.
class vorn_xml_reader {
  public:
    // Element texts kept on the stack (and closing tags read by read_data) are cut to this many
    // characters; our element names are short words, so only a damaged file comes near it.
    static constexpr int max_element_text = 999;
    // Integer element texts are read into a buffer of this many characters plus terminator: the
    // longest int is 11 characters, the rest is room for surrounding junk that arg_to_int ignores.
    static constexpr int max_number_text = 99;
    // Our files nest five elements deep. Each open element keeps up to 1000 bytes, so a hostile
    // file of nested tags is stopped here: the reader treats the rest of its input as missing.
    static constexpr int max_open_elements = 256;

    vorn_xml_reader();
    virtual ~vorn_xml_reader(); // frees every stack entry
    vorn_xml_reader(const vorn_xml_reader&) = delete;
    vorn_xml_reader& operator=(const vorn_xml_reader&) = delete;

    virtual int read_byte() = 0; // 0..255, or -1 at end of input

    // 1 when line is an XML declaration with both a version and an encoding.
    int check_xml_header_string(const char* line);
    // 1 after an opening tag (pushed); 0 after a closing tag (popped), at end of input or when
    // the tag could not be read. Looping on it walks the children of the current element.
    int read_tag(char* dest, int size);
    // The text of the element just opened, then its closing tag. 0 when the text was unreadable.
    int read_data(char* dest, int size);
    // As above, converted with arg_to_int; out is left alone unless 1 is returned.
    int read_data(int* out);
    // Skips the rest of the element opened last, nested elements included.
    void skip_data();
    // Raw characters up to the next '<' or '>' (expect_closing_bracket non-zero: '>' is
    // expected), entities replaced. 0 at end of input or when a stored byte is not printable.
    int read_block(char* dest, int size, int expect_closing_bracket);
    // Replaces &lt; &gt; &amp; in place.
    static void compact_string(char* text);
    // Pops the newest open element and checks it against the closing tag text ("/name").
    void pop_stack_entry(const char* text);

    int stack_depth() const;          // number of open elements
    const char* top_of_stack() const; // newest open element's text, or null

  private:
    struct stack_entry {
        stack_entry* below;
        char text[max_element_text + 1];
    };

    // read_byte, or -1 for good once the reader gave up on its input.
    int next_byte();
    // Skips to just past the next '<'; 0 at end of input.
    int skip_to_open_bracket();
    // Reads the closing tag after an element's text and pops it, whatever was read.
    void read_closing_tag();
    // 0 (and the rest of the input abandoned) when the stack is full or memory ran out.
    int push_stack_entry(const char* text);

    stack_entry* top = nullptr;
    int depth = 0;
    bool abandoned = false;
};

// Reads from a stdio stream that the caller opened and will close.
class vorn_xml_file_reader : public vorn_xml_reader {
  public:
    explicit vorn_xml_file_reader(FILE* stream); // borrowed, never closed
    int read_byte() override;

  private:
    FILE* stream;
};
