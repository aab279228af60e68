// file_manifest_updater: keeps a directory in step with the files a web server lists in its
// compressed manifest.
#pragma once

#include "http/file_manifest.h"
#include "http/http_transport.h"
#include "util/fixed_string.h"

#include <cstdint>
#include <memory>

// Result codes of run_update.
enum manifest_update_code {
    manifest_update_done = 0,
    manifest_update_no_temporary = 1,
    manifest_update_no_destination = 2,
    manifest_update_no_manifest = 3,
    manifest_update_fetch_failed = 4,
    manifest_update_unwritable = 5,
    // The local manifest could not be saved: the run stopped, the files installed so far stay.
    manifest_update_save_failed = 6,
};

class file_manifest_updater {
  public:
    using file_progress_fn = void (*)(void* user, double received, double expected);
    using overall_progress_fn = void (*)(void* user, double done, double total);
    using message_fn = void (*)(void* user, const char* text);

    // Every transfer goes through transport (the owner's; it outlives the updater).
    explicit file_manifest_updater(http_transport& transport);
    ~file_manifest_updater();
    file_manifest_updater(const file_manifest_updater&) = delete;
    file_manifest_updater& operator=(const file_manifest_updater&) = delete;

    int set_destination(const char* directory);
    int set_temporary_file(const char* path);
    int load_manifest(const char* path);
    int load_exclude_list(const char* path);
    // A name the manifest may not install: the owner's own files beside the pack. A name is
    // refused when it equals a reserved one, lies inside it, or is one of the directories
    // above it. The updater reserves its manifest, exclude list and temporary file itself, and
    // the file of its check that the destination is writable.
    void add_reserved_name(const char* name);
    int run_update(const char* host, const char* base_path, const char* remote_name);

    // Owner's settings, set directly after construction.
    int verbose = 0;
    int delay_ms = 0;
    int port = 80;
    // What one run may write: every file and the sum of the files selected. The manifest comes
    // from the network, so these bound what it can make us put on the disk; the owner narrows
    // them to what its files can be (the sound pack takes no file it could not decode).
    int64_t max_file_bytes = default_max_file_bytes;
    int64_t max_update_bytes = default_max_update_bytes;
    static constexpr int64_t default_max_file_bytes = 256ll << 20;
    static constexpr int64_t default_max_update_bytes = 4ll << 30;
    // What the destination may hold: the sum of the sizes of the manifest's files (excluded ones
    // aside), taken in manifest order. A file that would pass it is refused, so a manifest cannot
    // grow the destination without end from one run to the next.
    int64_t max_manifest_bytes = default_max_manifest_bytes;
    static constexpr int64_t default_max_manifest_bytes = 4ll << 30;
    // After a successful run, remove the files the local manifest listed and the new manifest no
    // longer keeps (see remove_dropped_files).
    bool remove_dropped = false;
    // Skipped names (excluded or refused) of one run that are named in messages; the rest are
    // only counted, in one message per run, so a manifest of countless hostile names cannot
    // flood the log.
    static constexpr int skipped_names_shown = 5;
    void* user_data = nullptr;
    file_progress_fn file_progress = nullptr;
    overall_progress_fn overall_progress = nullptr;
    message_fn message = nullptr;

    // Counters of the last load and run.
    int entries_loaded = 0;
    int entries_remaining = 0;
    int remote_records = 0;
    int files_to_update = 0;
    int files_updated = 0;
    int files_skipped = 0; // excluded, refused or left for a later run
    int files_refused = 0;
    int files_removed = 0;
    double bytes_total = 0;
    double bytes_completed = 0;
    double bytes_installed = 0;

    const pel_file_manifest& local_manifest() const { return manifest; }
    // Whether a remote name may be installed (safe, not reserved, its line fits the local
    // reader). reason receives why not.
    bool name_installable(const manifest_entry* entry, const char** reason) const;
    // For tests and benchmarks: the selection step over a list of remote entries, without any
    // transfer. Returns the number selected; the selected entries are appended to selected
    // (borrowed pointers) when it is not null.
    int select_updates(const manifest_entry* remote, const manifest_entry** selected, int room);
    // Removes every file of the local manifest that the last select_updates did not keep, and
    // its record: only regular files reached beneath the destination without a link (a link or
    // directory in its place is left alone, its record dropped), never an excluded or reserved
    // name; directories left empty are removed up to the destination. Returns the files removed.
    int remove_dropped_files();
    // Whether a local entry stays: the last selection kept its name, the player excluded it, or
    // it is a name this updater would never have installed.
    bool kept_by_manifest(const manifest_entry* local) const;

    // Test hook: the clock of the periodic save, in seconds.
    double (*clock_seconds)() = nullptr;

  private:
    void send(const char* text);
    void sendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool needs_update(const manifest_entry* remote);
    void skip(const manifest_entry* remote, const char* reason);
    int fetch_remote_manifest(const char* host, const char* path, manifest_entry** list);
    int install(const char* host, const char* base_path, const manifest_entry** files, int count);
    int install_one(const char* host, const char* base_path, const manifest_entry* file,
                    int destination_fd, int temp_dir_fd, const char* temp_leaf);
    void record(const manifest_entry* file);
    int periodic_save();
    int report_overall();
    double now() const;
    void reserve_own_path(const char* path);
    static void download_progress(void* user, int64_t received, int64_t expected);

    http_transport& transport;
    pel_file_manifest excludes;
    pel_file_manifest manifest;
    pel_file_manifest reserved;
    // The remote entries the last selection kept (borrowed from the remote list, by name): what
    // the destination holds once in step. Also finds a name listed twice.
    std::unique_ptr<VoidPointerHashTable> kept;
    fixed_string manifest_path;
    fixed_string temporary_path;
    fixed_string destination;
    bool dirty = false;
    double last_save = 0;
    double current_file_bytes = 0;
    bool save_failed = false;
};
