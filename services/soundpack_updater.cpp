// The sound pack's updater thread: every few hours, under a lock file that keeps a second client
// out, it brings the pack directory in step with the web host's manifest.
#include "services/soundpack.h"

#include "audio/ogg_decode.h"
#include "http/file_manifest_updater.h"
#include "services/tcp_http_transport.h"
#include "util/debug_log.h"
#include "util/directories.h"
#include "util/fixed_string.h"
#include "util/session_clock.h"
#include "util/threads.h"

#include <ctime>

namespace {

// The pack directory's own files, which the manifest may never name (the updater reserves the
// file of its writability check itself).
const char* const reserved_names[] = {"update_manifest.lst", "update_exclude.lst", "download.lck",
                                      "tmp", "custom"};

void log_message(void*, const char* text) {
    vorn_log_if(log_errors, "%s\n", text);
}

void ignore_file_progress(void*, double, double) {}

// At most one line a second.
void log_overall_progress(void* user, double done, double total) {
    time_t* last = (time_t*)user;
    const time_t now = time(nullptr);
    if (now == *last)
        return;
    *last = now;
    vorn_log_if(log_verbose, "Soundpack %5.1f%% complete.\n", done * 100 / (total > 0 ? total : 1));
}

void updater_thread(void* argument) {
    const soundpack_update_settings* settings = (const soundpack_update_settings*)argument;
    // The waits count the time the machine sleeps: a laptop that is mostly suspended still
    // updates every six hours of the clock on the wall, not of the time it was awake.
    const session_clock& clock = system_session_clock();
    for (;;) {
        wait_counting_suspend(settings->first_delay_ms, clock, sleep_ms);
        soundpack_update_outcome outcome;
        wait_counting_suspend(soundpack_update_round(*settings, &outcome), clock, sleep_ms);
    }
}

} // namespace

int soundpack_update_round(const soundpack_update_settings& settings,
                           soundpack_update_outcome* outcome) {
    fixed_string pack(settings.config_dir.c_str());
    pack.append("/soundpack");
    if (!vorn_create_and_check_writeable_directory(pack.c_str(), 0700, nullptr)) {
        vorn_log_if(log_errors, "Unable to create soundpack directory '%s'.\n", pack.c_str());
        *outcome = soundpack_update_outcome::no_directory;
        return settings.failure_wait_ms;
    }
    fixed_string lock_path(pack);
    lock_path.append("/download.lck");
    const int lock = lock_file_acquire(lock_path.c_str());
    if (lock < 0) {
        vorn_log_if(log_warnings, "Soundpack update already in progress, doing nothing.\n");
        *outcome = soundpack_update_outcome::busy;
        return settings.failure_wait_ms;
    }

    tcp_http_transport transport;
    file_manifest_updater updater(transport);
    time_t last_report = 0;
    updater.verbose = 0;
    updater.port = settings.port;
    updater.user_data = &last_report;
    updater.message = log_message;
    updater.file_progress = ignore_file_progress;
    updater.overall_progress = log_overall_progress;
    for (const char* name : reserved_names)
        updater.add_reserved_name(name);
    // A file the decoder would refuse is not worth the disk; nor is a pack past its cap, and a
    // round never downloads more than a whole pack.
    updater.max_file_bytes = ogg_max_file_bytes;
    updater.max_manifest_bytes = soundpack_max_pack_bytes;
    updater.max_update_bytes = soundpack_max_pack_bytes;
    // Sounds the publisher withdrew leave the disk after a good round.
    updater.remove_dropped = true;

    fixed_string temporary(pack);
    temporary.append("/tmp/update.tmp");
    fixed_string manifest(pack);
    manifest.append("/update_manifest.lst");
    fixed_string exclude(pack);
    exclude.append("/update_exclude.lst");

    bool ok = false;
    if (!updater.set_destination(pack.c_str())) {
        vorn_log_if(log_verbose, "Unable to access destination directory '%s', aborting update.\n",
                    pack.c_str());
    } else if (!updater.set_temporary_file(temporary.c_str())) {
        vorn_log_if(log_verbose,
                    "Unable to access temporary download file '%s', aborting update.\n",
                    temporary.c_str());
    } else {
        if (!updater.load_manifest(manifest.c_str()))
            vorn_log_if(log_verbose, "Error loading manifest file '%s', creating new.\n",
                        manifest.c_str());
        updater.load_exclude_list(exclude.c_str());
        const int code = updater.run_update(settings.host.c_str(), settings.base_path.c_str(),
                                            settings.remote_name.c_str());
        ok = code == manifest_update_done;
    }
    int wait = settings.failure_wait_ms;
    if (ok) {
        if (updater.files_to_update > 0)
            vorn_log_if(log_verbose, "%d/%d files successfully updated.\n", updater.files_updated,
                        updater.files_to_update);
        vorn_log_if(log_verbose, "Soundpack update success, sleeping six hours.\n");
        wait = settings.success_wait_ms;
        *outcome = soundpack_update_outcome::updated;
    } else {
        vorn_log_if(log_errors, "Soundpack update failed?  Trying again in ten minutes.\n");
        *outcome = soundpack_update_outcome::failed;
    }
    lock_file_release(lock);
    return wait;
}

int soundpack_start_updater(const soundpack_update_settings& settings) {
    // The thread runs for the whole program, so its settings do too.
    soundpack_update_settings* kept = new soundpack_update_settings(settings);
    if (!vorn_thread_create("soundpack updater", updater_thread, kept)) {
        delete kept;
        vorn_log_if(log_errors, "Error in vorn_soundpack::start_updater(), unable to create "
                                "downloader thread.\n");
        return 0;
    }
    return 1;
}
