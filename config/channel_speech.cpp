// channel_speech: the modes' names, the name rule and the list's lookups.
#include "config/channel_speech.h"

#include "util/args.h"

#include <algorithm>

namespace {

// Indexed by the mode's enumerator value, so the order must match channel_speech_mode (speak 0,
// interrupt 1, silent 2); both the name lookup and the parse rely on it.
const char* const mode_names[] = {"speak", "interrupt", "silent"};

// Lowers only 'A' to 'Z' by setting bit 0x20 ('C' 0x43 becomes 'c' 0x63); bytes above 127 pass
// unchanged, so they must match exactly.
unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c | 0x20) : c;
}

// Names as the channel window keeps them: their first max_name bytes, ASCII case ignored.
bool same_channel(const std::string& a, const std::string& b) {
    // Lengths are capped first: two names longer than max_name that agree on their first 39 bytes
    // are one channel, while a 38-byte name never equals a 39-byte one.
    const size_t n = std::min(a.size(), channel_speech::max_name);
    if (std::min(b.size(), channel_speech::max_name) != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (fold((unsigned char)a[i]) != fold((unsigned char)b[i]))
            return false;
    return true;
}

} // namespace

const char* channel_speech_mode_name(channel_speech_mode mode) {
    const size_t i = (size_t)mode;
    // A value outside the table, possible for a cast enum, falls back to "speak".
    return i < sizeof mode_names / sizeof mode_names[0] ? mode_names[i] : "speak";
}

bool parse_channel_speech_mode(const char* word, channel_speech_mode* out) {
    if (!word)
        return false;
    for (size_t i = 0; i < sizeof mode_names / sizeof mode_names[0]; i++)
        if (arg_equal(word, mode_names[i])) {
            // out may be null to check only that the word names a mode.
            if (out)
                *out = (channel_speech_mode)i;
            return true;
        }
    return false;
}

bool valid_channel_speech_name(const std::string& name) {
    // "(all)" is tested with same_channel, so "(ALL)" is refused too; the loop below rejects
    // space, control bytes, DEL and every byte above 127.
    if (name.empty() || name.size() > channel_speech::max_name || same_channel(name, "(all)"))
        return false;
    for (const char c : name)
        if ((unsigned char)c <= ' ' || (unsigned char)c > '~')
            return false;
    return true;
}

channel_speech_mode find_channel_speech(const std::vector<channel_speech>& list,
                                        const std::string& channel) {
    // The first matching entry wins.
    for (const channel_speech& entry : list)
        if (same_channel(entry.name, channel))
            return entry.mode;
    return channel_speech_mode::speak;
}

bool set_channel_speech(std::vector<channel_speech>& list, const std::string& name,
                        channel_speech_mode mode) {
    if (!valid_channel_speech_name(name))
        return false;
    // Matching folds case as find does, so setting "Ooc" replaces an entry for "OOC" instead of
    // adding a second.
    auto found = std::find_if(list.begin(), list.end(), [&](const channel_speech& entry) {
        return same_channel(entry.name, name);
    });
    // speak is stored as the absence of an entry; removing a name that has none still succeeds.
    if (mode == channel_speech_mode::speak) {
        if (found != list.end())
            list.erase(found);
        return true;
    }
    if (found != list.end()) {
        // The name is overwritten too, so the entry keeps the spelling last set.
        found->name = name;
        found->mode = mode;
        return true;
    }
    // The cap refuses only new names: existing entries can still be changed or removed at the
    // limit.
    if (list.size() >= channel_speech::max_entries)
        return false;
    list.push_back({name, mode});
    return true;
}
