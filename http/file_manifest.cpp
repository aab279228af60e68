// File manifests: parsing a line, the indexed list of entries and the atomic save.
#include "http/file_manifest.h"

#include "util/args.h"
#include "util/atomic_file.h"
#include "util/debug_log.h"
#include "util/fixed_string.h"

#include <cstdlib>
#include <cstring>

namespace {

// Log categories of this file.
constexpr int category_syntax = 16;
constexpr int category_short_hash = 32;

// Written first by write_to. Each of its lines is blank or starts with '#', so parse_manifest_line
// ignores them when the file is read back.
constexpr const char* header_text = "# This is an automatically generated file - do not modify\n"
                                    "# It contains a list of the files currently managed by the\n"
                                    "# updater.  Changing or deleting it may cause your next\n"
                                    "# update to download far more things than it needs.\n"
                                    "\n";

// The index hashes a stored entry by its name and a lookup key as a plain string with the same
// function, so find(name) reaches the entry that was added under that name.
uint32_t entry_hash(const void* thing) {
    return string_hash(((const manifest_entry*)thing)->name);
}
uint32_t name_hash(const void* key) {
    return string_hash((const char*)key);
}
int entry_matches(const void* thing, const void* key) {
    return strcmp(((const manifest_entry*)thing)->name, (const char*)key) == 0;
}

// Copies exactly n bytes and terminates them, which lets the parser cut a field out of the middle
// of a line. Returns null when malloc fails.
char* copy_text(const char* text, size_t n) {
    char* copy = (char*)malloc(n + 1);
    if (copy) {
        memcpy(copy, text, n);
        copy[n] = 0;
    }
    return copy;
}

// Logs two lines: first the message naming source and the fault, then the offending line as it
// was.
void syntax_error(const char* what, const char* source, const char* line) {
    fixed_string message("Syntax error in ");
    message.append(source);
    message.append(what);
    vorn_client_debug_log_flagged(message.c_str(), category_syntax, log_module_manifest);
    vorn_client_debug_log_flagged(line, category_syntax, log_module_manifest);
}

bool is_hash_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Counts digits plus one for a minus sign: 12345 gives 5, and -7 gives 2.
int decimal_digits(int64_t value) {
    int digits = value < 0 ? 2 : 1;
    for (int64_t v = value < 0 ? -value : value; v >= 10; v /= 10)
        digits++;
    return digits;
}

} // namespace

manifest_entry* manifest_entry_create(const char* name, const char* hash, int32_t size) {
    if (!name || !hash)
        return nullptr;
    manifest_entry* entry = new manifest_entry;
    entry->name = copy_text(name, strlen(name));
    entry->hash = copy_text(hash, strlen(hash));
    entry->size = size;
    // Either copy may have failed. manifest_entry_free releases whatever was made, since free of a
    // null pointer does nothing.
    if (!entry->name || !entry->hash) {
        manifest_entry_free(entry);
        return nullptr;
    }
    return entry;
}

void manifest_entry_free(manifest_entry* entry) {
    if (!entry)
        return;
    free(entry->name);
    free(entry->hash);
    delete entry;
}

void manifest_entry_free_list(manifest_entry* first) {
    while (first) {
        manifest_entry* next = first->next;
        manifest_entry_free(first);
        first = next;
    }
}

int64_t manifest_saved_line_length(const manifest_entry* entry) {
    // "%s %10d %s": the size takes ten columns, or more when it has more digits.
    const int size_columns = decimal_digits(entry->size) > 10 ? decimal_digits(entry->size) : 10;
    // With a 40-character hash, size 1234 and name "a/b", this gives 40 + 1 + 10 + 1 + 3 = 55.
    return (int64_t)strlen(entry->hash) + 1 + size_columns + 1 + (int64_t)strlen(entry->name);
}

int parse_manifest_line(const char* line, const char* source, manifest_entry** out) {
    *out = nullptr;
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    // After leading blanks, an empty line, a bare line feed or a comment is ignored, and *out
    // stays null.
    if (*p == 0 || *p == '\n' || *p == '#')
        return 0;
    const char* hash = p;
    while (!is_word_end(*p))
        p++;
    const size_t hash_length = (size_t)(p - hash);
    // The hash needs at least manifest_hash_checked characters, and only those leading ones must
    // be lower-case hex. Any further characters are copied as they are.
    bool hash_ok = hash_length >= (size_t)manifest_hash_checked;
    for (int i = 0; hash_ok && i < manifest_hash_checked; i++)
        hash_ok = is_hash_char(hash[i]);
    if (!hash_ok) {
        syntax_error(" - bad or missing hash field for line:", source, line);
        return -1;
    }
    // The size is the next word after the hash. A missing word, a failed arg_to_int or a negative
    // value is an error.
    const char* size_text = next_arg(hash);
    int size = 0;
    if (!size_text || !arg_to_int(size_text, &size) || size < 0) {
        syntax_error(" - bad or missing file size for line:", source, line);
        return -1;
    }
    // Everything after the size word becomes the name, so a name may contain spaces.
    const char* name = next_arg(size_text);
    if (!name || !*name || *name == '\n') {
        syntax_error(" - missing file name for line:", source, line);
        return -1;
    }
    size_t name_length = strlen(name);
    // Only one trailing line feed is cut from the name.
    if (name_length && name[name_length - 1] == '\n')
        name_length--;
    manifest_entry* entry = new manifest_entry;
    entry->hash = copy_text(hash, hash_length);
    entry->name = copy_text(name, name_length);
    entry->size = size;
    // When a copy fails, nothing is handed out and *out stays null.
    if (!entry->hash || !entry->name) {
        manifest_entry_free(entry);
        return -1;
    }
    *out = entry;
    return 1;
}

// The index is built from the name-based callbacks, so it finds entries by the same name text the
// list holds.
pel_file_manifest::pel_file_manifest() : index(entry_hash, name_hash, entry_matches) {}

pel_file_manifest::~pel_file_manifest() {
    clear();
}

manifest_entry* pel_file_manifest::find(const char* name) const {
    return name ? (manifest_entry*)index.find(name) : nullptr;
}

void pel_file_manifest::append(manifest_entry* entry) {
    // next is cleared because the entry becomes the new tail. An empty list gets it as head as
    // well.
    entry->next = nullptr;
    if (tail)
        tail->next = entry;
    else
        head = entry;
    tail = entry;
    entries++;
    index.add(entry);
}

void pel_file_manifest::push_front(manifest_entry* entry) {
    entry->next = head;
    head = entry;
    // A first entry becomes both head and tail.
    if (!tail)
        tail = entry;
    entries++;
    index.add(entry);
}

int pel_file_manifest::drop_if(bool (*drop)(void* user, const manifest_entry* entry), void* user) {
    int dropped = 0;
    manifest_entry* previous = nullptr;
    // next is saved before the callback and the free, since e may be released in this pass.
    // previous moves only past kept entries, so a run of dropped entries is unlinked correctly.
    for (manifest_entry* e = head; e;) {
        manifest_entry* next = e->next;
        if (drop(user, e)) {
            if (previous)
                previous->next = next;
            else
                head = next;
            // Dropping the tail moves it back to the last kept entry, or to null when none is
            // left.
            if (tail == e)
                tail = previous;
            // Removed from the index before the free, because the index hashes and compares
            // through the entry's name.
            index.remove(e);
            manifest_entry_free(e);
            entries--;
            dropped++;
        } else {
            previous = e;
        }
        e = next;
    }
    return dropped;
}

void pel_file_manifest::clear() {
    // Every entry leaves the index while its name is still allocated; only then is the list freed.
    for (manifest_entry* e = head; e; e = e->next)
        index.remove(e);
    manifest_entry_free_list(head);
    head = tail = nullptr;
    entries = 0;
}

int pel_file_manifest::write_to(FILE* stream) const {
    // ok turns false at the first failed write, which also ends the loop.
    bool ok = fputs(header_text, stream) >= 0;
    for (const manifest_entry* e = head; e && ok; e = e->next) {
        const size_t hash_length = strlen(e->hash);
        // A short hash is only logged; the line is still written.
        if (hash_length < (size_t)manifest_hash_expected) {
            fixed_string message("Error in pel_file_manifest::save_file(), file '");
            message.append(e->name);
            message.append("' had short hash len of ");
            message.append_int((long long)hash_length);
            message.append(".");
            vorn_client_debug_log_flagged(message.c_str(), category_short_hash,
                                          log_module_manifest);
        }
        // %10d pads the size to ten columns: 1234 becomes six spaces and then 1234. This matches
        // manifest_saved_line_length.
        ok = fprintf(stream, "%s %10d %s\n", e->hash, (int)e->size, e->name) > 0;
    }
    return ok ? 1 : 0;
}

int pel_file_manifest::save_file(const char* path) const {
    atomic_file file;
    // A null path yields no stream, which is reported as a failure below.
    FILE* stream = path ? file.open(path) : nullptr;
    const int written = stream ? write_to(stream) : 0;
    // commit is passed true when write_to failed. A failed commit, like a file that could not be
    // opened, is logged and gives 0.
    if (!stream || !file.commit(!written)) {
        fixed_string message("Error in pel_file_manifest::save_file() - unable to save file '");
        message.append(path ? path : "(null)");
        message.append("'.");
        vorn_client_debug_log_flagged(message.c_str(), category_syntax, log_module_manifest);
        return 0;
    }
    return 1;
}
