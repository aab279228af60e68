// channel_speech: how each of a character's channels is spoken (speak, interrupt, silent), kept
// in the character's file as a list of channel names with their modes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class channel_speech_mode {
    speak,     // spoken in turn with the rest of the game (every channel without an entry)
    interrupt, // cuts into whatever the voice is saying
    silent,    // shown, never spoken nor announced
};

struct channel_speech {
    // The channel window keeps this many bytes of a channel's name; names equal in them are one
    // channel, so a mode is kept and found on them too.
    static constexpr size_t max_name = 39;
    // Entries a character keeps: a server names a few dozen channels; a file or a player past
    // this is refused rather than grown without end.
    static constexpr size_t max_entries = 64;

    std::string name;
    channel_speech_mode mode = channel_speech_mode::speak;
};

// "speak", "interrupt", "silent".
const char* channel_speech_mode_name(channel_speech_mode mode);
// The mode a word names (ASCII case ignored); false when it names none.
bool parse_channel_speech_mode(const char* word, channel_speech_mode* out);

// A name a mode may be kept for: 1 to max_name printable ASCII bytes without blanks (a command's
// word), and not "(all)", the display of every channel, which has no mode.
bool valid_channel_speech_name(const std::string& name);

// The mode of channel in list (names compared on their first max_name bytes, ASCII case
// ignored); speak when it has no entry.
channel_speech_mode find_channel_speech(const std::vector<channel_speech>& list,
                                        const std::string& channel);
// Sets name's mode: speak removes its entry, any other mode replaces or adds it. False (nothing
// changed) for a name that is not valid, or a new entry past max_entries.
bool set_channel_speech(std::vector<channel_speech>& list, const std::string& name,
                        channel_speech_mode mode);
