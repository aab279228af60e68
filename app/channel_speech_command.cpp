// channel_speech_command: the command's words, checked, and the list in one line.
#include "app/channel_speech_command.h"

#include "config/dconfig.h"
#include "util/args.h"

#include <cstring>

namespace {

// The first word of text; a word longer than a channel's name keeps one byte more, so that it
// is refused rather than taken for a shorter name.
std::string first_word(const char* text) {
    std::string word;
    while (text && !is_word_end(*text) && word.size() <= channel_speech::max_name)
        word.push_back(*text++);
    return word;
}

std::string list_text(const DConfig& store) {
    const char_cfg* cfg = store.current();
    if (!cfg || cfg->channel_modes.empty())
        return channel_speech_none;
    std::string out = "Channel speech:";
    for (size_t i = 0; i < cfg->channel_modes.size(); i++) {
        const channel_speech& c = cfg->channel_modes[i];
        out += i ? ", " : " ";
        out += c.name + " " + channel_speech_mode_name(c.mode);
    }
    return out + "; every other channel is spoken.";
}

} // namespace

bool channel_speech_command(const char* argument, DConfig& store, std::string* reply) {
    if (!argument)
        return false;
    if (arg_equal(argument, "channels")) {
        *reply = next_arg(argument) ? channel_speech_usage : list_text(store);
        return true;
    }
    if (!arg_equal(argument, "channel"))
        return false;
    const char* name_word = next_arg(argument);
    const char* mode_word = next_arg(name_word);
    channel_speech_mode mode = channel_speech_mode::speak;
    if (!name_word || !mode_word || next_arg(mode_word) ||
        !parse_channel_speech_mode(mode_word, &mode)) {
        *reply = channel_speech_usage;
        return true;
    }
    const std::string name = first_word(name_word);
    if (!valid_channel_speech_name(name)) {
        *reply = channel_speech_bad_name;
        return true;
    }
    if (!store.set_channel_mode(name, mode)) {
        *reply = channel_speech_full;
        return true;
    }
    *reply = "Channel " + name + ": " + channel_speech_mode_name(mode) + ".";
    return true;
}
