// The sound pack: the cache of decoded sounds, custom overrides, the "sound" tag, and the
// background thread that keeps the pack's files up to date.
#pragma once

#include "audio/audio_engine.h"
#include "audio/audio_voices.h"
#include "net/tag_sinks.h"
#include "util/fixed_string.h"
#include "util/hash_table.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A sound's key is "soundpack/" + name + ".ogg" in a 1000-byte buffer; a name that does not fit
// whole is refused rather than cut, so a key never loses its ".ogg".
constexpr int sound_key_capacity = 1000;
constexpr const char* sound_key_prefix = "soundpack/";
constexpr const char* sound_key_suffix = ".ogg";
constexpr int sound_name_max = sound_key_capacity - 1 - 10 - 4;
// Ten seconds of 16-bit stereo at 44100 Hz: the most one sound may decode to.
constexpr int64_t sound_decode_max_bytes = 1764000;
// Playouts of one sound that may run at once; a fourth request is dropped.
constexpr int sound_playouts_max = 3;
// Sounds kept decoded. Only names whose file was found take a place, so the pack's own size
// bounds this; the cap stops a pack of countless tiny files from holding memory without end.
constexpr int sound_cache_max_entries = 4096;

enum sound_state {
    sound_not_loaded = 0,
    sound_from_pack = 3,
    sound_from_custom = 5,
    sound_unusable = 99,
};

struct sound_entry {
    uint8_t* data = nullptr; // signed 16-bit little-endian PCM at 44100 Hz, interleaved
    int64_t size = 0;        // bytes of data
    int channels = 0;
    char key[sound_key_capacity] = {0};
    int state = sound_not_loaded;
    sound_guard guard; // live playouts of data
};

class vorn_soundpack : public sound_tag_sink {
  public:
    // config_dir holds "soundpack/"; voices go to engine.
    vorn_soundpack(audio_engine& engine, const char* config_dir);
    // Frees the decoded sounds: every voice playing them must be gone (the program keeps its
    // pack for the whole run; tests stop the engine first).
    ~vorn_soundpack() override;
    vorn_soundpack(const vorn_soundpack&) = delete;
    vorn_soundpack& operator=(const vorn_soundpack&) = delete;

    // The tag dispatcher's receiver: plays only while sounds_on says so.
    void sound(const char* data) override;
    // The "sound" tag: the name is the payload's first word.
    void parse_audio_tag(const char* data);
    // The cached sound of name, loaded on first use; null when there is none to play.
    sound_entry* get_sound_data(const char* name);
    // Loads the file relative beneath the pack directory into entry. 0 when it cannot be opened
    // (missing, a link, not a regular file); else 1 with entry's state telling the outcome.
    int load_from_file(sound_entry* entry, const char* relative);

    // "Enable Sounds"; null means always on.
    std::function<bool()> sounds_on;
    int cached_sounds() const { return entries; }

  private:
    int open_pack_directory() const;
    sound_entry* keep(sound_entry* entry);

    audio_engine& engine;
    fixed_string config_dir;
    fixed_string pack_dir;
    std::mutex lock; // the cache; lookups and loading run on the GUI thread
    VoidPointerHashTable index;
    std::vector<sound_entry*> owned; // every entry in the index
    int entries = 0;
};

// The whole pack on disk: the sum of the sizes its manifest lists (the player's custom/ and
// excluded files aside). The real pack of a few thousand short sounds is tens of megabytes, so
// 256 MiB leaves it room to grow several times over; a manifest that lists more has the files
// past it refused, and files a new manifest no longer lists are removed after a good round.
constexpr int64_t soundpack_max_pack_bytes = 256ll << 20;

// Where and how often the updater thread works.
struct soundpack_update_settings {
    std::string config_dir;
    std::string host;
    int port = 80;
    std::string base_path = "/soundpack";
    std::string remote_name = "file_manifest_audio.txt.gz";
    int first_delay_ms = 3000;
    int success_wait_ms = 6 * 60 * 60 * 1000;
    int failure_wait_ms = 10 * 60 * 1000;
};

enum class soundpack_update_outcome { updated, failed, busy, no_directory };

// One round of the updater thread after its first sleep: the directory, the lock, the update.
// Returns the milliseconds to wait before the next round.
int soundpack_update_round(const soundpack_update_settings& settings,
                           soundpack_update_outcome* outcome);

// Starts the updater thread; 1, or 0 (logged) when it could not be created.
int soundpack_start_updater(const soundpack_update_settings& settings);
