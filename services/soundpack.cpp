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

uint32_t entry_hash(const void* thing) {
    return string_hash(((const sound_entry*)thing)->key);
}
uint32_t key_hash(const void* key) {
    return string_hash((const char*)key);
}
int entry_matches(const void* thing, const void* key) {
    return strcmp(((const sound_entry*)thing)->key, (const char*)key) == 0;
}

// text for the log: control bytes as \xNN, cut after shown_text_max characters.
fixed_string shown(const char* text) {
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

} // namespace

vorn_soundpack::vorn_soundpack(audio_engine& e, const char* dir)
    : engine(e), config_dir(), index(entry_hash, key_hash, entry_matches) {
    config_dir.assign(dir ? dir : "");
    pack_dir.assign(config_dir.c_str());
    pack_dir.append("/soundpack");
}

vorn_soundpack::~vorn_soundpack() {
    for (sound_entry* e : owned) {
        index.remove(e);
        free(e->data);
        delete e;
    }
}

sound_entry* vorn_soundpack::keep(sound_entry* entry) {
    index.add(entry);
    owned.push_back(entry);
    entries++;
    return entry;
}

int vorn_soundpack::open_pack_directory() const {
    return open(pack_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void vorn_soundpack::sound(const char* data) {
    if (sounds_on && !sounds_on())
        return;
    parse_audio_tag(data);
}

int vorn_soundpack::load_from_file(sound_entry* entry, const char* relative) {
    fixed_string path(config_dir.c_str());
    path.append("/soundpack/");
    path.append(relative);
    const int root = open_pack_directory();
    int64_t file_size = 0;
    const int fd =
        root >= 0 ? open_regular_file_beneath(root, relative, ogg_max_file_bytes, &file_size) : -1;
    const int open_error = errno;
    if (root >= 0)
        close(root);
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
        entry->size = result.size;
        entry->channels = result.channels;
        entry->data = result.take();
        entry->state = sound_from_pack;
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
    entry->state = sound_unusable;
    return 1;
}

sound_entry* vorn_soundpack::get_sound_data(const char* name) {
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

    std::lock_guard<std::mutex> hold(lock);
    sound_entry* entry = (sound_entry*)index.find(key.c_str());
    if (entry) {
        if (entry->state == sound_from_pack)
            return entry;
        if (entry->state == sound_from_custom) {
            vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - got custom sound '%s'.\n",
                        name);
            return entry;
        }
        return nullptr; // unusable for the rest of the run
    }
    // Not known yet: an entry is kept only once one of its files was found, so requests for
    // names that do not exist leave nothing behind.
    if (entries >= sound_cache_max_entries) {
        vorn_log_if(log_errors,
                    "vorn_soundpack::get_sound_data() - could not create sound effect for name "
                    "'%s', wtf?\n",
                    name);
        return nullptr;
    }
    std::unique_ptr<sound_entry> fresh(new sound_entry);
    memcpy(fresh->key, key.c_str(), (size_t)key.length + 1);

    // The custom override is the base name: what follows the name's first "/".
    const char* slash = strchr(name, '/');
    fixed_string custom("custom/");
    custom.append(slash ? slash + 1 : name);
    custom.append(sound_key_suffix);
    if (load_from_file(fresh.get(), custom.c_str())) {
        if (fresh->state == sound_from_pack) {
            fresh->state = sound_from_custom;
            vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - got custom sound '%s'.\n",
                        name);
            return keep(fresh.release());
        }
        fresh->state = sound_not_loaded;
    } else {
        vorn_log_if(log_verbose,
                    "vorn_soundpack::get_sound_data() - unable to open custom soundpack file "
                    "'%s'.  Falling back to normal locations.\n",
                    key.c_str());
    }

    const char* relative = key.c_str() + strlen(sound_key_prefix);
    if (!load_from_file(fresh.get(), relative)) {
        vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - file '%s' not found.\n",
                    key.c_str());
        return nullptr;
    }
    sound_entry* kept = keep(fresh.release());
    if (kept->state == sound_unusable) {
        vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - file '%s' failed decode.\n",
                    key.c_str());
        return nullptr;
    }
    vorn_log_if(log_verbose, "vorn_soundpack::get_sound_data() - loaded sound '%s'.\n",
                key.c_str());
    return kept;
}

void vorn_soundpack::parse_audio_tag(const char* data) {
    if (!data)
        return;
    fixed_string name;
    size_t n = 0;
    while (!is_word_end(data[n]) && n < (size_t)fixed_string::max_length)
        n++;
    name.append(data, n);
    sound_entry* entry = get_sound_data(name.c_str());
    if (!entry) {
        vorn_log_if(log_errors, "vorn_soundpack::parse_audio_tag - no sound available for '%s'\n",
                    shown(data).c_str());
        return;
    }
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
