// The manifest updater: fetch and inflate the remote manifest, pick what changed, install each file
// through a temporary file beneath the destination, and keep the local manifest saved.
#include "http/file_manifest_updater.h"

#include "http/remote_manifest_reader.h"

#include "http/vorn_http_downloader.h"
#include "util/debug_log.h"
#include "util/directories.h"
#include "util/relative_path.h"
#include "util/string_utils.h"
#include "util/threads.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Directories made for the pack are private to the user.
constexpr int directory_mode = 0700;
// The periodic save runs when this many seconds have passed since the last one.
constexpr double save_interval_seconds = 10;
// At most this much of a hostile name is repeated in a message.
constexpr int shown_name_max = 300;

// Names the origin in syntax errors from the local manifest.
const char* const local_source = "file manifest";

// name with control bytes written as \xNN and cut after shown_name_max characters, so a hostile
// name cannot forge lines of the log.
void append_shown(fixed_string* out, const char* name) {
    // shown counts source characters, so the cut comes after shown_name_max of them, however many
    // are escaped.
    int shown = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++, shown++) {
        if (shown == shown_name_max) {
            out->append("...");
            return;
        }
        // Control bytes and DEL are escaped: byte 10 appears as \x0A. The five-byte buffer holds
        // those four characters and the NUL.
        if (*p < 32 || *p == 127) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", *p);
            out->append(hex);
        } else {
            out->append((char)*p);
        }
    }
}

// A monotonic clock, so a change of the wall clock can neither trigger nor hold back the periodic
// save.
double monotonic_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The part of path below directory ("dir/x/y" and "dir" give "x/y"), or null.
const char* below(const char* path, const fixed_string& directory) {
    // Destination "/d" with "/d/x/y" gives "x/y". With "/dx" it gives null, since the match must
    // end at a slash. With "/d" alone it gives null, because nothing is left.
    if (directory.empty() || strncmp(path, directory.c_str(), (size_t)directory.length) != 0)
        return nullptr;
    const char* rest = path + directory.length;
    // A destination ending in a slash, such as "/", needs no separator after the prefix.
    if (directory.text[directory.length - 1] != '/') {
        if (*rest != '/')
            return nullptr;
        rest++;
    }
    // Repeated slashes after the directory are skipped, so "/d//x" also gives "x".
    while (*rest == '/')
        rest++;
    return *rest ? rest : nullptr;
}

// The updater's own text files are read only when they are regular files reached without a
// final link, and never block (a FIFO planted in their place is refused).
FILE* open_own_file(const char* path) {
    // O_NOFOLLOW refuses a final symbolic link, and O_NONBLOCK keeps a FIFO from blocking the
    // open. The fstat test then rejects anything but a regular file.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    FILE* file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        file = fdopen(fd, "rb");
    // When fdopen did not take the descriptor, it is closed here, so a refused file leaks nothing.
    if (!file)
        close(fd);
    return file;
}

bool starts_with(const char* text, const char* prefix, size_t n) {
    return strncmp(text, prefix, n) == 0;
}

struct transfer_state {
    file_manifest_updater* updater;
    int fd;
    bool write_failed;
};

// Loops because write may take fewer bytes than asked. EINTR is retried, while an error or a
// zero-byte write marks the transfer failed and returns 0.
int write_to_temporary(void* user, const char* bytes, int length) {
    transfer_state* t = (transfer_state*)user;
    while (length > 0) {
        const ssize_t n = write(t->fd, bytes, (size_t)length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            t->write_failed = true;
            return 0;
        }
        bytes += n;
        length -= (int)n;
    }
    return 1;
}

// Passes downloaded bytes of the remote manifest straight to the reader; its return value goes
// back to the downloader.
int feed_reader(void* user, const char* bytes, int length) {
    return ((remote_manifest_reader*)user)->feed(bytes, length);
}

// The table of kept remote entries, by name.
uint32_t entry_name_hash(const void* thing) {
    return string_hash(((const manifest_entry*)thing)->name);
}
uint32_t name_key_hash(const void* key) {
    return string_hash((const char*)key);
}
// A match is exact byte equality of names, so the kept table treats names differing in case as
// distinct.
int entry_name_matches(const void* thing, const void* key) {
    return strcmp(((const manifest_entry*)thing)->name, (const char*)key) == 0;
}

} // namespace

file_manifest_updater::file_manifest_updater(http_transport& t) : transport(t) {
    // Every round checks that the destination is writable with a file of this name.
    add_reserved_name(writability_probe_name);
}

file_manifest_updater::~file_manifest_updater() = default;

// Without a message callback, the text is dropped.
void file_manifest_updater::send(const char* text) {
    if (message)
        message(user_data, text);
}

// Formatted text longer than 399 characters is cut by vsnprintf.
void file_manifest_updater::sendf(const char* format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    send(text);
}

// A clock_seconds callback, when set, replaces the monotonic clock for every save interval.
double file_manifest_updater::now() const {
    return clock_seconds ? clock_seconds() : monotonic_seconds();
}

// Null, empty and already reserved names are ignored. A failed allocation leaves the name
// unreserved.
void file_manifest_updater::add_reserved_name(const char* name) {
    if (!name || !*name || reserved.find(name))
        return;
    if (manifest_entry* e = manifest_entry_create(name, "", 0))
        reserved.append(e);
}

// Only a path below the destination is reserved, as a name relative to it. The destination must be
// set before the other paths for this to take effect.
void file_manifest_updater::reserve_own_path(const char* path) {
    if (const char* rest = below(path, destination))
        add_reserved_name(rest);
}

int file_manifest_updater::set_destination(const char* directory) {
    if (!directory)
        return 0;
    destination.assign(directory);
    // Trailing slashes are trimmed, so "/data//" becomes "/data", but a lone "/" is kept.
    while (destination.length > 1 && destination.text[destination.length - 1] == '/')
        destination.truncate(destination.length - 1);
    return vorn_create_and_check_writeable_directory(destination.c_str(), directory_mode, nullptr);
}

namespace {

// The directory of the temporary file and its last component: beneath the destination when it
// lies inside it (walked without links, made as needed), else the plain directory.
int open_temporary_directory(const char* path, const fixed_string& destination, const char** leaf) {
    // Inside the destination, directories are walked from the destination's descriptor by
    // open_parent_beneath, with creation turned on.
    if (const char* rest = below(path, destination)) {
        const int root = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return -1;
        const int fd = open_parent_beneath(root, rest, true, directory_mode, leaf);
        close(root);
        return fd;
    }
    if (!vorn_recursive_mkdir(path, directory_mode, nullptr))
        return -1;
    // Outside it, the parent is found at the last slash: "/tmp/x" gives "/tmp" and "x", "/x" gives
    // "/" and "x", and "x" gives "." and "x".
    const char* slash = strrchr(path, '/');
    fixed_string parent;
    if (slash)
        parent.append(path, slash == path ? 1 : (size_t)(slash - path));
    else
        parent.append(".");
    *leaf = slash ? slash + 1 : path;
    // A path ending in a slash leaves an empty leaf and is refused.
    if (!**leaf)
        return -1;
    return open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int create_temporary(int directory_fd, const char* leaf) {
    // Mode 0600 and O_TRUNC give an empty private file on each call. O_NOFOLLOW refuses a link in
    // its place, and O_NONBLOCK keeps a FIFO from blocking.
    const int fd = openat(directory_fd, leaf,
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    // Anything that is not a regular file is closed and refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// temporary_path is stored and reserved before the test, so they stay set even when the test
// fails.
int file_manifest_updater::set_temporary_file(const char* path) {
    if (!path || !*path)
        return 0;
    temporary_path.assign(path);
    reserve_own_path(path);
    const char* leaf = nullptr;
    const int directory = open_temporary_directory(path, destination, &leaf);
    if (directory < 0)
        return 0;
    // The file is created only to prove the place writable, then closed and left in place.
    const int fd = create_temporary(directory, leaf);
    close(directory);
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

namespace {

struct existence_check {
    int root; // the destination directory, or -1 when it cannot be opened
};

// True when the entry's file is gone, or is no longer a regular file reached without links.
bool file_is_missing(void* user, const manifest_entry* entry) {
    const existence_check* check = (const existence_check*)user;
    // When the destination could not be opened, every entry counts as missing, so load_manifest
    // drops them all.
    if (check->root < 0)
        return true;
    const char* leaf = nullptr;
    const int parent = open_parent_beneath(check->root, entry->name, false, 0, &leaf);
    if (parent < 0)
        return true;
    struct stat info;
    // AT_SYMLINK_NOFOLLOW makes a link at the leaf count as missing, rather than letting its
    // target be checked.
    const bool present =
        fstatat(parent, leaf, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    close(parent);
    return !present;
}

bool entry_unsafe(void* user, const manifest_entry* entry) {
    const char* reason = nullptr;
    // reason is needed only for name_installable's signature. The entry is dropped exactly when
    // its name is not installable.
    return !((const file_manifest_updater*)user)->name_installable(entry, &reason);
}

} // namespace

int file_manifest_updater::load_manifest(const char* path) {
    if (!path)
        return 0;
    // The path is stored and reserved first, so the manifest can never name itself, even when the
    // file cannot be opened.
    manifest_path.assign(path);
    reserve_own_path(path);
    FILE* file = open_own_file(path);
    if (!file)
        return 0;
    char buffer[manifest_local_line_buffer];
    int result = 1;
    // Lines are read into a buffer of manifest_local_line_buffer bytes. name_installable refuses
    // any entry whose saved line would not fit this buffer.
    while (fget_line(file, buffer, (int)sizeof buffer) > 0) {
        manifest_entry* entry = nullptr;
        const int parsed = parse_manifest_line(buffer, local_source, &entry);
        // A syntax error stops the read and gives 0. Entries read before it stay in the manifest,
        // and entries_loaded counts them.
        if (parsed < 0) {
            result = 0;
            break;
        }
        if (parsed == 0)
            continue;
        // append keeps file order, so the earliest record of each name is the one stored.
        if (manifest.find(entry->name)) {
            manifest_entry_free(entry); // the first record of a name is the one that counts
            continue;
        }
        manifest.append(entry);
    }
    fclose(file);
    entries_loaded = manifest.count();
    if (!result)
        return 0;
    if (verbose) {
        fixed_string text;
        text.append("Loaded ");
        text.append_int(entries_loaded);
        text.append(" entries from current manifest file '");
        text.append(path);
        text.append("'.");
        send(text.c_str());
    }
    // A record of a name this updater would never install was not written by it.
    manifest.drop_if(entry_unsafe, this);
    // Unsafe names were dropped first, so only names that passed the checks are looked up under
    // the destination.
    existence_check check = {open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // removed counts only entries whose files are gone, not the unsafe ones dropped above.
    const int removed = manifest.drop_if(file_is_missing, &check);
    if (check.root >= 0)
        close(check.root);
    entries_remaining = manifest.count();
    if (removed && verbose)
        sendf("Some files were deleted.  Only %d entries remain.", entries_remaining);
    return 1;
}

int file_manifest_updater::load_exclude_list(const char* path) {
    if (!path)
        return 0;
    // Reserved before opening, like the manifest path, so the exclude file cannot be installed
    // over.
    reserve_own_path(path);
    FILE* file = open_own_file(path);
    if (!file)
        return 0;
    fixed_string buffer;
    int loaded = 0;
    // Lines go straight into a fixed_string buffer. Only leading blanks are stripped before the
    // name is stored.
    while (fget_line(file, buffer.text, fixed_string::capacity) > 0) {
        const char* p = buffer.text;
        while (*p == ' ' || *p == '\t')
            p++;
        // Empty lines, comments and repeated names are skipped without counting.
        if (!*p || *p == '#' || excludes.find(p))
            continue;
        if (manifest_entry* e = manifest_entry_create(p, "", 0)) {
            excludes.append(e);
            loaded++;
        }
    }
    fclose(file);
    if (verbose) {
        fixed_string text("Loaded ");
        text.append_int(loaded);
        text.append(" entries from current exclude manifest file '");
        text.append(path);
        text.append("'.");
        send(text.c_str());
    }
    // Returns 1 once the file was opened, however many names it held.
    return 1;
}

bool file_manifest_updater::name_installable(const manifest_entry* entry,
                                             const char** reason) const {
    // Room for the destination, a "/" and the name in one path buffer.
    const int room = fixed_string::max_length - destination.length - 1;
    // room leaves space for the destination and a slash: a destination of length 20 leaves
    // max_length - 21 characters for the name, and a non-positive room becomes 0.
    const path_fault fault = check_relative_path(entry->name, room > 0 ? (size_t)room : 0);
    if (fault != path_fault::none) {
        *reason = path_fault_text(fault);
        return false;
    }
    // Next come the size limit and the saved line length, so any entry taken fits the local
    // reader's line buffer when read back.
    if (entry->size > max_file_bytes) {
        *reason = "file larger than an update may write";
        return false;
    }
    if (manifest_saved_line_length(entry) > manifest_local_line_max) {
        *reason = "line too long for the local manifest";
        return false;
    }
    const char* name = entry->name;
    const size_t n = strlen(name);
    // With reserved "cfg/state.txt", these are refused: "cfg/state.txt" itself, "cfg/state.txt/a",
    // "cfg/state.txt.tmp-1" and the directory "cfg". "cfg/other" passes.
    for (const manifest_entry* r = reserved.first(); r; r = r->next) {
        const size_t m = strlen(r->name);
        // The file itself, anything inside it, a directory above it, or its atomic temporaries.
        if (strcmp(name, r->name) == 0 ||
            (n > m && starts_with(name, r->name, m) &&
             (name[m] == '/' || starts_with(name + m, ".tmp-", 5))) ||
            (m > n && starts_with(r->name, name, n) && r->name[n] == '/')) {
            *reason = "reserved for the updater";
            return false;
        }
    }
    return true;
}

bool file_manifest_updater::needs_update(const manifest_entry* remote) {
    // A name absent from the local manifest needs downloading.
    const manifest_entry* local = manifest.find(remote->name);
    if (!local) {
        if (verbose) {
            fixed_string text("File '");
            text.append(remote->name);
            text.append("' missing, should update.");
            send(text.c_str());
        }
        return true;
    }
    // An entry is up to date only when both size and hash match.
    if (local->size == remote->size && strcmp(local->hash, remote->hash) == 0)
        return false;
    if (verbose) {
        char size_text[32];
        snprintf(size_text, sizeof size_text, "Expected %8d, ", (int)remote->size);
        fixed_string text(size_text);
        text.append(remote->hash);
        send(text.c_str());
        snprintf(size_text, sizeof size_text, "Previous %8d, ", (int)local->size);
        text.assign(size_text);
        text.append(local->hash);
        text.append(" - file '");
        text.append(remote->name);
        text.append("'");
        send(text.c_str());
    }
    return true;
}

// A skipped entry: named (with why it was refused) only while few have been.
void file_manifest_updater::skip(const manifest_entry* remote, const char* reason) {
    // files_skipped counts every skip, and files_refused only those with a reason. Exclusions pass
    // null and are not refusals.
    files_skipped++;
    if (reason)
        files_refused++;
    // Names are sent only for the first skipped_names_shown skips; later ones are only counted.
    if (files_skipped > skipped_names_shown)
        return;
    fixed_string text("Skipping file '");
    append_shown(&text, remote->name);
    text.append("'.");
    send(text.c_str());
    if (reason) {
        fixed_string detail("Refused file: ");
        detail.append(reason);
        detail.append(".");
        send(detail.c_str());
    }
}

int file_manifest_updater::select_updates(const manifest_entry* remote,
                                          const manifest_entry** selected, int room) {
    // A fresh table is made for each call. It holds pointers into the remote list, which must
    // outlive it.
    kept.reset(new VoidPointerHashTable(entry_name_hash, name_key_hash, entry_name_matches));
    files_skipped = files_refused = 0;
    int count = 0;
    int64_t total = 0;  // of the files selected for this run
    int64_t listed = 0; // of the files kept: what the destination holds once in step
    // The tests run in this order: excluded, not installable, duplicate name, manifest size limit,
    // up to date, then update size limit.
    for (const manifest_entry* r = remote; r; r = r->next) {
        const char* reason = nullptr;
        if (excludes.find(r->name)) {
            skip(r, nullptr);
            continue;
        }
        if (!name_installable(r, &reason)) {
            skip(r, reason);
            continue;
        }
        if (kept->find(r->name)) {
            skip(r, "listed twice in the manifest");
            continue;
        }
        // Sizes are 32-bit and non-negative, the sums 64-bit: no overflow before the test.
        if (listed + r->size > max_manifest_bytes) {
            skip(r, "the manifest's files would pass their size limit");
            continue;
        }
        // Kept entries include those already up to date and those later skipped for the update
        // limit, so remove_dropped_files leaves their files alone.
        listed += r->size;
        kept->add((void*)r);
        if (!needs_update(r))
            continue;
        // With a limit of 100 and sizes 60, 50 and 30 needing updates: 60 is taken, 50 is skipped
        // (110 > 100), and 30 is taken (total 90).
        if (total + r->size > max_update_bytes) {
            skip(r, "the update would pass its size limit");
            continue;
        }
        total += r->size;
        // count keeps rising past room, so the return can exceed what was stored. selected may be
        // null to count only.
        if (selected && count < room)
            selected[count] = r;
        count++;
    }
    // The summary is sent when anything was refused or some skipped names went unshown.
    if (files_refused > 0 || files_skipped > skipped_names_shown)
        sendf("Skipped %d files of the manifest, %d of them refused; the first %d are named above.",
              files_skipped, files_refused,
              files_skipped < skipped_names_shown ? files_skipped : skipped_names_shown);
    return count;
}

bool file_manifest_updater::kept_by_manifest(const manifest_entry* local) const {
    const char* reason = nullptr;
    // A local entry stays in three cases: the remote list kept its name, it is excluded, or the
    // updater would never install its name. Files in these cases are never deleted.
    return (kept && kept->find(local->name)) || excludes.find(local->name) ||
           !name_installable(local, &reason);
}

namespace {

struct removal {
    const file_manifest_updater* updater;
    int root;
    int removed;
};

// Removes relative's directory and those above it, inside root, while they are empty.
void remove_empty_directories(int root, const char* relative) {
    fixed_string directory(relative);
    for (;;) {
        // For "a/b/c.txt", the walk tries "a/b", then "a". The first directory that cannot be
        // removed ends it.
        char* slash = strrchr(directory.text, '/');
        if (!slash)
            return;
        directory.truncate((int)(slash - directory.text));
        const char* leaf = nullptr;
        const int parent = open_parent_beneath(root, directory.c_str(), false, 0, &leaf);
        if (parent < 0)
            return;
        // AT_REMOVEDIR removes only an empty directory, so a directory still holding files stops
        // the walk.
        const bool removed = unlinkat(parent, leaf, AT_REMOVEDIR) == 0;
        close(parent);
        if (!removed)
            return;
    }
}

bool remove_if_dropped(void* user, const manifest_entry* entry) {
    removal* r = (removal*)user;
    // Kept entries stay both in the manifest and on disk.
    if (r->updater->kept_by_manifest(entry))
        return false;
    const char* leaf = nullptr;
    const int parent = open_parent_beneath(r->root, entry->name, false, 0, &leaf);
    if (parent >= 0) {
        struct stat info;
        // Only a regular file reached without links is unlinked. A link or directory in its place
        // is left untouched.
        if (fstatat(parent, leaf, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            unlinkat(parent, leaf, 0) == 0) {
            r->removed++;
            close(parent);
            // parent is closed before the directory walk, which opens its own descriptors beneath
            // root.
            remove_empty_directories(r->root, entry->name);
            return true;
        }
        close(parent);
    }
    return true; // gone already, or not a file of ours any more: no longer managed either way
}

} // namespace

int file_manifest_updater::remove_dropped_files() {
    files_removed = 0;
    // kept comes from select_updates in the same run. Without it, nothing is known to be dropped.
    if (!kept || destination.empty())
        return 0;
    removal r = {this, open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0};
    if (r.root < 0)
        return 0;
    const int dropped = manifest.drop_if(remove_if_dropped, &r);
    close(r.root);
    // Any dropped entry marks the manifest for saving, even when no file was deleted.
    if (dropped > 0)
        dirty = true;
    // files_removed counts deleted files, which can be fewer than the dropped entries.
    files_removed = r.removed;
    return files_removed;
}

int file_manifest_updater::fetch_remote_manifest(const char* host, const char* path,
                                                 manifest_entry** list) {
    *list = nullptr;
    remote_manifest_reader reader;
    vorn_http_downloader downloader(transport);
    if (!downloader.set_connection(host, port, false))
        return -1;
    downloader.set_data_callback(feed_reader);
    downloader.set_user_data(&reader);
    // The limit applies to the compressed bytes received.
    downloader.set_size_limit(remote_manifest_max_compressed);
    // A failed download, or a reader that cannot finish, gives -1, and no entries are handed out.
    if (!downloader.download(host, path) || !reader.finish())
        return -1;
    // Ownership of the entry list passes to the caller, who frees it with
    // manifest_entry_free_list.
    const int count = reader.count();
    *list = reader.take_entries();
    return count;
}

int file_manifest_updater::run_update(const char* host, const char* base_path,
                                      const char* remote_name) {
    // The three paths are checked in this order, and the first missing one decides the result.
    if (manifest_path.empty()) {
        send("No manifest filename set.");
        return manifest_update_no_manifest;
    }
    if (temporary_path.empty()) {
        send("No temporary download filename set.");
        return manifest_update_no_temporary;
    }
    if (destination.empty()) {
        send("No destination path set to store downloaded files.");
        return manifest_update_no_destination;
    }
    // The remote path is base_path, a slash and remote_name. A null base gives "/" followed by the
    // name.
    fixed_string path(base_path ? base_path : "");
    path.append("/");
    path.append(remote_name ? remote_name : "");
    manifest_entry* remote = nullptr;
    const int records =
        host && remote_name ? fetch_remote_manifest(host, path.c_str(), &remote) : -1;
    if (records < 0) {
        fixed_string text("Error fetching update file '");
        text.append(remote_name ? remote_name : "(null)");
        text.append("' from remote server, aborting update.");
        send(text.c_str());
        return manifest_update_fetch_failed;
    }
    remote_records = records;
    if (verbose)
        sendf("Retrieved %d records from remote server.", records);

    // selected is sized by the record count, the most select_updates can pick.
    std::vector<const manifest_entry*> selected((size_t)records);
    const int count = select_updates(remote, selected.data(), records);
    int result = manifest_update_done;
    if (count == 0) {
        if (verbose)
            send("Everything appears to be up to date already.");
    } else {
        if (count == 1)
            send("One file to update.");
        else
            sendf("%d files to update.", count);
        result = install(host, base_path, selected.data(), count);
    }
    // A manifest that lists nothing at all is taken for a broken publication rather than an
    // empty pack: nothing is removed for it.
    if (result == manifest_update_done && remove_dropped && records > 0 &&
        remove_dropped_files() > 0)
        sendf("Removed %d files the manifest no longer lists.", files_removed);
    // Saved here as well, since removals mark the manifest dirty after install has made its final
    // save.
    if (result == manifest_update_done && dirty) {
        if (manifest.save_file(manifest_path.c_str())) {
            dirty = false;
        } else {
            send("Error - unable to save manifest file.  Bailing out.");
            result = manifest_update_save_failed;
        }
    }
    kept.reset(); // it borrows the remote entries
    // The remote list is freed in every outcome after a successful fetch.
    manifest_entry_free_list(remote);
    return result;
}

int file_manifest_updater::install(const char* host, const char* base_path,
                                   const manifest_entry** files, int count) {
    if (temporary_path.empty()) {
        send("No temporary download filename set.");
        return manifest_update_no_temporary;
    }
    const char* temp_leaf = nullptr;
    // The temporary is created once up front to prove it writable. Each file later recreates it.
    const int temp_dir = open_temporary_directory(temporary_path.c_str(), destination, &temp_leaf);
    const int probe = temp_dir >= 0 ? create_temporary(temp_dir, temp_leaf) : -1;
    if (probe < 0) {
        if (temp_dir >= 0)
            close(temp_dir);
        send("Temporary file unwriteable.");
        return manifest_update_unwritable;
    }
    close(probe);
    int root = -1;
    // The destination is created if needed and opened once. Its descriptor roots every later path
    // walk of the install.
    if (destination.empty()) {
        send("No destination path set to store downloaded files.");
    } else if (!vorn_create_and_check_writeable_directory(destination.c_str(), directory_mode,
                                                          nullptr) ||
               (root = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        send("Download base path appears to be unwriteable.");
    }
    if (root < 0) {
        close(temp_dir);
        return destination.empty() ? manifest_update_no_destination : manifest_update_unwritable;
    }

    // bytes_total sums the selected sizes, so overall progress has a fixed target.
    bytes_total = 0;
    for (int i = 0; i < count; i++)
        bytes_total += files[i]->size;
    files_to_update = count;
    files_updated = 0;
    bytes_completed = bytes_installed = 0;
    current_file_bytes = 0;
    // dirty and save_failed start clear and the save clock starts now, so the first periodic save
    // comes save_interval_seconds after this.
    dirty = false;
    save_failed = false;
    last_save = now();

    int result = manifest_update_done;
    for (int i = 0; i < count; i++) {
        // A file that fails is reported and skipped. Only a failed manifest save stops the loop.
        if (!install_one(host, base_path, files[i], root, temp_dir, temp_leaf)) {
            result = manifest_update_save_failed;
            break;
        }
        // delay_ms pauses between files.
        if (delay_ms > 0)
            sleep_ms(delay_ms);
    }
    close(root);
    close(temp_dir);
    // A final save records the installs made since the last periodic save.
    if (result == manifest_update_done && dirty) {
        if (verbose)
            send("Saving file manifest due to completion.");
        if (manifest.save_file(manifest_path.c_str()))
            dirty = false;
        else
            result = manifest_update_save_failed;
    }
    if (result == manifest_update_save_failed)
        send("Error - unable to save manifest file.  Bailing out.");
    return result;
}

void file_manifest_updater::download_progress(void* user, int64_t received, int64_t expected) {
    file_manifest_updater* u = ((transfer_state*)user)->updater;
    if (u->file_progress)
        u->file_progress(u->user_data, (double)received, (double)expected);
    // A report with received equal to expected means the file is complete and only clears the
    // partial count; install_one then adds the file's size to bytes_completed.
    if (received != expected) {
        u->current_file_bytes = (double)received;
        // report_overall's result is ignored here. A failed save sets save_failed, which
        // install_one checks once the download ends.
        u->report_overall();
    } else {
        u->current_file_bytes = 0;
    }
}

// 0 only when the manifest could not be saved, which ends the run; a file that fails is
// reported and left for the next run.
int file_manifest_updater::install_one(const char* host, const char* base_path,
                                       const manifest_entry* file, int root, int temp_dir,
                                       const char* temp_leaf) {
    if (verbose) {
        fixed_string text("Updating file '");
        text.append(file->name);
        text.append("'.");
        send(text.c_str());
    }
    const char* leaf = nullptr;
    // Directories above the file are created beneath root as needed.
    const int parent = open_parent_beneath(root, file->name, true, directory_mode, &leaf);
    if (parent < 0) {
        fixed_string text("Unable to update file '");
        text.append(file->name);
        text.append("' - cannot create directory.");
        send(text.c_str());
        return 1;
    }
    fixed_string path(base_path ? base_path : "");
    path.append("/");
    path.append(file->name);
    if (verbose) {
        fixed_string text("Starting download of file '");
        text.append(path);
        text.append("'.");
        send(text.c_str());
    }
    // The temporary is recreated and truncated for each file.
    transfer_state state = {this, create_temporary(temp_dir, temp_leaf), false};
    bool downloaded = false;
    if (state.fd >= 0) {
        vorn_http_downloader downloader(transport);
        if (downloader.set_connection(host, port, false)) {
            downloader.set_data_callback(write_to_temporary);
            downloader.set_progress_callback(download_progress);
            downloader.set_user_data(&state);
            // The listed size caps the bytes accepted for the file.
            downloader.set_size_limit(file->size);
            downloaded = downloader.download(host, path.c_str()) == 1;
        }
        // Success needs three things: the download reported 1, the close succeeded and no write
        // failed. A failed close alone also marks the file failed.
        downloaded = close(state.fd) == 0 && downloaded && !state.write_failed;
    }
    current_file_bytes = 0;
    // bytes_completed moves on even for a failed file, so overall progress still reaches
    // bytes_total.
    bytes_completed += file->size;
    if (verbose)
        sendf("Received %10.0f / %10.0f bytes.", bytes_completed, bytes_total);
    // After a failed save, nothing more is installed: the temporary is removed and 0 ends the run.
    if (save_failed) {
        unlinkat(temp_dir, temp_leaf, 0);
        close(parent);
        return 0;
    }
    fixed_string failure;
    if (!downloaded)
        failure.assign("' - download failed.");
    // The new version replaces the old one in a single rename: a failure leaves the old file, and
    // a link planted in its place is replaced, never followed.
    else if (renameat(temp_dir, temp_leaf, parent, leaf) != 0)
        failure.assign("' - cannot write new version.");
    close(parent);
    if (!failure.empty()) {
        // On failure the temporary is removed and the old file stays. Returning 1 lets the run go
        // on.
        unlinkat(temp_dir, temp_leaf, 0);
        fixed_string text("Unable to update file '");
        text.append(file->name);
        text.append(failure);
        send(text.c_str());
        return 1;
    }
    // The local record changes only after the rename succeeded.
    record(file);
    files_updated++;
    dirty = true;
    bytes_installed += file->size;
    // A failed periodic save here returns 0, which ends the run.
    return report_overall();
}

void file_manifest_updater::record(const manifest_entry* file) {
    // An existing record takes the new hash and size. If strdup fails, the old record is left as
    // it was.
    if (manifest_entry* local = manifest.find(file->name)) {
        char* hash = strdup(file->hash);
        if (hash) {
            free(local->hash);
            local->hash = hash;
            local->size = file->size;
        }
        return;
    }
    // New records go to the head of the list.
    if (manifest_entry* e = manifest_entry_create(file->name, file->hash, file->size))
        manifest.push_front(e);
}

int file_manifest_updater::periodic_save() {
    // Once a save has failed, save_failed stays set and every later call returns 0. With nothing
    // dirty, 1 is returned without saving.
    if (!dirty || save_failed)
        return save_failed ? 0 : 1;
    const double t = now();
    // With the last save at 100 s, a call at 110 s waits and one at 110.5 s saves.
    if (t - last_save <= save_interval_seconds)
        return 1;
    if (verbose)
        send("Saving file manifest.");
    if (!manifest.save_file(manifest_path.c_str())) {
        save_failed = true;
        return 0;
    }
    dirty = false;
    // The clock restarts only when a save was made, so a steady trickle of files still saves.
    last_save = t;
    return 1;
}

int file_manifest_updater::report_overall() {
    if (!periodic_save())
        return 0;
    // Overall progress is the completed files plus the bytes so far of the current one.
    if (overall_progress)
        overall_progress(user_data, bytes_completed + current_file_bytes, bytes_total);
    return 1;
}
