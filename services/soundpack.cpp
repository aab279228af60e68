// The sound pack: lookups in the cache, custom overrides, decoding, the "sound" tag and the
// updater thread that runs the manifest updater against the game's web host.
#include "services/soundpack.h"

#include "audio/ogg_decode.h"
#include "http/file_manifest_updater.h"
#include "services/tcp_http_transport.h"
#include "util/args.h"
#include "util/debug_log.h"
#include "util/directories.h"
#include "util/relative_path.h"
#include "util/threads.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Longest piece of a hostile name repeated in the log.
constexpr int shown_text_max = 200;

// text for the log: control bytes as \xNN, cut after shown_text_max characters.
fixed_string shown(const char* text) {
    // n counts input bytes, so the cut falls after 200 bytes of the name, not after 200 bytes of
    // output. A control byte grows to four characters, for example "\x0A", while bytes of 128 and
    // above pass through unchanged.
    fixed_string out;
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++, n++) {
        if (n == shown_text_max) {
            out.append("...");
            break;
        }
        if (*p < 32 || *p == 127) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", *p);
            out.append(hex);
        } else {
            out.append((char)*p);
        }
    }
    return out;
}

// The sound's name inside its key ("soundpack/" + name + ".ogg").
fixed_string name_of(const char* key) {
    // The lengths of the prefix and suffix are stripped without checking the text they cover. For
    // example, "soundpack/door/open.ogg" is 23 bytes, and 23 − 10 − 4 leaves "door/open". A key
    // shorter than 14 bytes gives an empty name.
    fixed_string name;
    const size_t prefix = strlen(sound_key_prefix), suffix = strlen(sound_key_suffix);
    const size_t n = strlen(key);
    if (n >= prefix + suffix)
        name.append(key + prefix, n - prefix - suffix);
    return name;
}

} // namespace

vorn_soundpack::vorn_soundpack(audio_engine& e, const char* dir)
    : engine(e), config_dir(), cache(decode_on_worker, this) {
    config_dir.assign(dir ? dir : "");
    pack_dir.assign(config_dir.c_str());
    pack_dir.append("/soundpack");
}

vorn_soundpack::~vorn_soundpack() = default;

// Returns -1 when the directory cannot be opened or is not a directory. The descriptor serves as
// the root beneath which sound files are opened.
int vorn_soundpack::open_pack_directory() const {
    return open(pack_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void vorn_soundpack::sound(const char* data) {
    if (sounds_on && !sounds_on())
        return;
    parse_audio_tag(data);
}

// path is built only for the log messages. The file itself is opened relative to the pack
// directory's descriptor.
int vorn_soundpack::load_from_file(sound_decoded* out, const char* relative) const {
    fixed_string path(config_dir.c_str());
    path.append("/soundpack/");
    path.append(relative);
    const int root = open_pack_directory();
    int64_t file_size = 0;
    const int fd =
        root >= 0 ? open_regular_file_beneath(root, relative, ogg_max_file_bytes, &file_size) : -1;
    // errno is saved before close can change it. When the directory itself failed to open, this is
    // the error from that open.
    const int open_error = errno;
    if (root >= 0)
        close(root);
    // An open refused with EFBIG does not count as "cannot open". It goes on as too large, so the
    // sound is reported and cached as unusable rather than as missing.
    if (fd < 0 && open_error != EFBIG)
        return 0;
    ogg_decode_result result;
    const int code = fd >= 0 ? vorn_ogg_decode_from_fd(fd, sound_decode_max_bytes, &result)
                             : (int)ogg_decode_too_large;
    if (fd >= 0)
        close(fd);
    const char* p = path.c_str();
    switch (code) {
    case ogg_decode_ok:
        out->size = result.size;
        out->channels = result.channels;
        out->data = result.take();
        out->state = sound_from_pack;
        return 1;
    case ogg_decode_cannot_open:
        vorn_log_if(log_warnings, "Error in vorn_soundpack::load_from_file() - cannot open '%s'.\n",
                    p);
        return 0;
    case ogg_decode_bad_stream:
        vorn_log_if(log_warnings,
                    "Error in vorn_soundpack::load_from_file() - bad file format for '%s'.\n", p);
        break;
    case ogg_decode_too_large:
        vorn_log_if(log_warnings,
                    "Error in vorn_soundpack::load_from_file() - file '%s' exceeds available "
                    "decode space.\n",
                    p);
        break;
    case ogg_decode_bad_format:
        // A bad format is reported as a rate problem when the rate differs from the playable rate;
        // otherwise the channel count is blamed.
        if (result.rate != ogg_playable_rate)
            vorn_log_if(log_warnings,
                        "Error in vorn_soundpack::load_from_file() - file '%s' had unusable "
                        "sample rate %d.\n",
                        p, result.rate);
        else
            vorn_log_if(log_warnings,
                        "Error in vorn_soundpack::load_from_file() - file '%s' had unusable "
                        "channel count %d.\n",
                        p, result.channels);
        break;
    default:
        vorn_log_if(log_warnings,
                    "Error in vorn_soundpack::load_from_file() - decode failed for file '%s'.\n",
                    p);
        break;
    }
    // Every decode failure except cannot_open returns 1 with sound_unusable, which tells the
    // caller a file existed.
    out->state = sound_unusable;
    return 1;
}

// This static trampoline runs on the cache's worker: self is the pack that was given to the cache
// at construction.
void vorn_soundpack::decode_on_worker(void* self, const char* key, sound_decoded* out) {
    ((const vorn_soundpack*)self)->decode(key, out);
}

// The override takes the text after the name's first slash. For example, "ui/click" and "click"
// both look for "custom/click.ogg", while "a/b/c" looks for "custom/b/c.ogg".
void vorn_soundpack::decode(const char* key, sound_decoded* out) const {
    const fixed_string name = name_of(key);
    // The custom override is the base name: what follows the name's first "/".
    const char* slash = strchr(name.c_str(), '/');
    fixed_string custom("custom/");
    custom.append(slash ? slash + 1 : name.c_str());
    custom.append(sound_key_suffix);
    if (load_from_file(out, custom.c_str())) {
        if (out->state == sound_from_pack) {
            out->state = sound_from_custom;
            vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - got custom sound '%s'.\n",
                        name.c_str());
            return;
        }
        *out = sound_decoded(); // unusable: the pack's own file is tried instead
    } else {
        vorn_log_if(log_verbose,
                    "vorn_soundpack::get_sound_data() - unable to open custom soundpack file "
                    "'%s'.  Falling back to normal locations.\n",
                    key);
    }
    // relative is the key without "soundpack/", for example "ui/click.ogg", read beneath the pack
    // directory.
    const char* relative = key + strlen(sound_key_prefix);
    if (!load_from_file(out, relative)) {
        vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - file '%s' not found.\n", key);
        // This state is set only when neither the custom file nor the pack's file could be opened.
        out->state = sound_not_loaded;
        return;
    }
    if (out->state == sound_unusable)
        vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - file '%s' failed decode.\n",
                    key);
    else
        vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - loaded sound '%s'.\n", key);
}

// *decoding is false on every path except an accepted decode request, and parse_audio_tag relies
// on this to tell "waiting" from "none".
sound_entry* vorn_soundpack::get_sound_data(const char* name, bool play_when_decoded,
                                            bool* decoding) {
    if (decoding)
        *decoding = false;
    if (!name)
        return nullptr;
    // A name from the server is a path inside the pack: it may not climb out, and it must fit
    // the key whole.
    const path_fault fault = check_relative_path(name, sound_name_max);
    if (fault != path_fault::none) {
        vorn_log_if(log_errors, "vorn_soundpack::get_sound_data() - refused sound name '%s': %s.\n",
                    shown(name).c_str(), path_fault_text(fault));
        return nullptr;
    }
    fixed_string key(sound_key_prefix);
    key.append(name);
    key.append(sound_key_suffix);

    // A cached entry that is neither from the pack nor custom gives null without asking for
    // another decode.
    if (sound_entry* entry = cache.find(key.c_str())) {
        if (entry->state == sound_from_pack)
            return entry;
        if (entry->state == sound_from_custom) {
            vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - got custom sound '%s'.\n",
                        name);
            return entry;
        }
        return nullptr; // unusable for as long as the cache remembers it
    }
    // Not decoded yet: the worker decodes it and the next tick takes it; an entry is kept only
    // once one of its files was found, so names that do not exist leave nothing behind.
    if (cache.request(key.c_str(), play_when_decoded) == sound_cache::request_result::full) {
        vorn_log_if(log_verbose,
                    "vorn_soundpack::get_sound_data() - %d sounds already waiting to be decoded, "
                    "'%s' skipped.\n",
                    sound_decode_queue_max, shown(name).c_str());
    } else if (decoding) {
        *decoding = true;
    }
    return nullptr;
}

// Voices are reaped first so that playouts which ended no longer count against the limit. The lock
// is held only while the live count is read.
void vorn_soundpack::play(sound_entry* entry) {
    engine.reap_voices();
    int live = 0;
    {
        std::lock_guard<std::mutex> hold(entry->guard.lock);
        live = entry->guard.live;
    }
    if (live >= sound_playouts_max) {
        vorn_log_if(log_verbose,
                    "vorn_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n",
                    entry->key);
        return;
    }
    // Only mono and stereo data get a voice; any other channel count is logged and not played.
    if (entry->channels == 1)
        engine.play_voice(std::make_unique<vorn_audio_playout_mono_memory>(
            entry->data, (size_t)entry->size, &entry->guard));
    else if (entry->channels == 2)
        engine.play_voice(std::make_unique<vorn_audio_playout_stereo_memory>(
            entry->data, (size_t)entry->size, &entry->guard));
    else
        vorn_log_if(log_errors,
                    "vorn_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n",
                    entry->key, entry->channels);
}

void vorn_soundpack::parse_audio_tag(const char* data) {
    if (!data)
        return;
    fixed_string name;
    size_t n = 0;
    // The name stops at the first word end or at fixed_string's maximum length, whichever comes
    // first.
    while (!is_word_end(data[n]) && n < (size_t)fixed_string::max_length)
        n++;
    name.append(data, n);
    bool decoding = false;
    // Passing true asks the cache to play the sound once its decode arrives if it is not decoded
    // yet.
    if (sound_entry* entry = get_sound_data(name.c_str(), true, &decoding)) {
        play(entry);
        return;
    }
    // One waiting for its decode is played, or reported, when the decode arrives.
    if (!decoding)
        vorn_log_if(log_errors, "vorn_soundpack::parse_audio_tag - no sound available for '%s'\n",
                    shown(data).c_str());
}

// This runs from cache.collect on the GUI thread, once for each decode that finished, with self
// being the pack given in tick.
void vorn_soundpack::decoded_ready(void* self, const sound_ready& report) {
    vorn_soundpack* pack = (vorn_soundpack*)self;
    // When no play is waiting on this decode, there is nothing to play or report.
    if (report.plays == 0)
        return;
    const fixed_string name = name_of(report.key);
    const bool usable = report.entry && (report.entry->state == sound_from_pack ||
                                         report.entry->state == sound_from_custom);
    if (!usable) {
        if (report.no_room)
            vorn_log_if(log_verbose,
                        "vorn_soundpack::tick() - no room for '%s' while the sounds playing hold "
                        "%lld bytes.\n",
                        report.key, (long long)pack->cache.bytes());
        vorn_log_if(log_errors, "vorn_soundpack::parse_audio_tag - no sound available for '%s'\n",
                    shown(name.c_str()).c_str());
        return;
    }
    // The sounds-off check comes after the usability check, so a missing sound is still logged
    // while sounds are off.
    if (pack->sounds_on && !pack->sounds_on())
        return;
    if (report.waited_ms > sound_late_play_max_ms) {
        vorn_log_if(log_verbose,
                    "vorn_soundpack::tick() - sound '%s' decoded %lld ms after it was asked for, "
                    "not played.\n",
                    report.key, (long long)report.waited_ms);
        return;
    }
    // Each play passes through play(), so the limit of sound_playouts_max still applies to a burst
    // of requests.
    for (int i = 0; i < report.plays; i++)
        pack->play(report.entry);
}

void vorn_soundpack::tick() {
    // Voices that ended let go of their sounds before the new ones make room.
    engine.reap_voices();
    cache.collect(decoded_ready, this);
}

// tick runs even after a timeout, so decodes that did finish are still delivered; the return value
// reports only whether the worker went idle in time.
bool vorn_soundpack::settle(int timeout_ms) {
    const bool idle = cache.wait_idle(timeout_ms);
    tick();
    return idle;
}
