// The sound pack: the cache of decoded sounds, custom overrides, the "sound" tag, and the
// background thread that keeps the pack's files up to date.
#pragma once

#include "audio/audio_engine.h"
#include "audio/audio_voices.h"
#include "audio/sound_cache.h"
#include "net/tag_sinks.h"
#include "util/fixed_string.h"

#include <cstdint>
#include <functional>
#include <string>

// A sound's key is "soundpack/" + name + ".ogg" in a 1000-byte buffer; a name that does not fit
// whole is refused rather than cut, so a key never loses its ".ogg".
constexpr const char* sound_key_prefix = "soundpack/";
constexpr const char* sound_key_suffix = ".ogg";
constexpr int sound_name_max = sound_key_capacity - 1 - 10 - 4;
// Ten seconds of 16-bit stereo at 44100 Hz: the most one sound may decode to.
constexpr int64_t sound_decode_max_bytes = 1764000;
// Playouts of one sound that may run at once; a fourth request is dropped.
constexpr int sound_playouts_max = 3;
// A sound is decoded on the cache's worker thread the first time it is asked for, and plays at
// the next tick once its samples are there, unless it arrived this late: a sound heard half a
// second after the event that called for it no longer belongs to what the player sees, so it is
// skipped (the next request plays at once). A short effect decodes in a millisecond or two.
constexpr int64_t sound_late_play_max_ms = 500;

class vorn_soundpack : public sound_tag_sink {
  public:
    // config_dir holds "soundpack/"; voices go to engine.
    vorn_soundpack(audio_engine& engine, const char* config_dir);
    // Waits for a decode in hand and frees the decoded sounds: every voice playing them must be
    // gone (the program keeps its pack for the whole run; tests stop the engine first).
    ~vorn_soundpack() override;
    vorn_soundpack(const vorn_soundpack&) = delete;
    vorn_soundpack& operator=(const vorn_soundpack&) = delete;

    // The tag dispatcher's receiver: plays only while sounds_on says so.
    void sound(const char* data) override;
    // The "sound" tag: the name is the payload's first word. A sound not decoded yet plays when
    // its decode arrives (see sound_late_play_max_ms).
    void parse_audio_tag(const char* data);
    // The cached sound of name; null when there is none to play now. A name not decoded yet is
    // handed to the decoding worker (decoding, when given, says so), and with play it is played
    // once its samples arrive.
    sound_entry* get_sound_data(const char* name, bool play = false, bool* decoding = nullptr);
    // Every tick of the GUI thread: takes the decodes that finished and plays the sounds that
    // were waiting for them.
    void tick();
    // Whether tick has anything to do: a decode to take (sound_cache::decode_has_work), or voices
    // to reap and a stream to stop after its silence (audio_engine::reap_has_work). Made true
    // again only on the GUI thread: by a "sound" tag, a click or bump sound, or switching sounds
    // on.
    bool tick_has_work() const { return engine.reap_has_work() || cache.decode_has_work(); }
    // For tests and benchmarks: waits for the worker to finish what it was given, then ticks.
    // False when that took longer than timeout_ms.
    bool settle(int timeout_ms = 10000);

    // The decoder, run on the worker thread: the custom override first, then the pack's file.
    // It reads only the directories fixed at construction.
    void decode(const char* key, sound_decoded* out) const;
    // Decodes the file relative beneath the pack directory into out. 0 when it cannot be opened
    // (missing, a link, not a regular file); else 1 with out's state telling the outcome.
    int load_from_file(sound_decoded* out, const char* relative) const;

    // "Enable Sounds"; null means always on.
    std::function<bool()> sounds_on;
    int cached_sounds() const { return cache.count(); }
    int64_t cached_bytes() const { return cache.bytes(); }
    sound_cache& decoded() { return cache; }

  private:
    int open_pack_directory() const;
    void play(sound_entry* entry);
    static void decode_on_worker(void* self, const char* key, sound_decoded* out);
    static void decoded_ready(void* self, const sound_ready& report);

    audio_engine& engine;
    fixed_string config_dir;
    fixed_string pack_dir;
    // Last, so that it goes first: its worker reads the directories above.
    sound_cache cache;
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
