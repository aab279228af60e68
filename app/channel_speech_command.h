// channel_speech_command: "//speech channel NAME speak|interrupt|silent" and "//speech channels",
// the player's words for how each channel is spoken, kept in the current character's
// configuration.
#pragma once

#include <string>

class DConfig;

// True when argument (the words after "//speech") is a channel command; *reply is then the line
// to show. store is the configuration store whose current character keeps the modes.
bool channel_speech_command(const char* argument, DConfig& store, std::string* reply);

constexpr const char* channel_speech_usage =
    "Usage: //speech channel NAME speak|interrupt|silent, or //speech channels";
constexpr const char* channel_speech_bad_name =
    "A channel's name is one word of at most 39 printable characters, and not (all).";
constexpr const char* channel_speech_full =
    "No more channels can have a mode of their own; set one of them to speak first.";
constexpr const char* channel_speech_none = "Every channel is spoken.";
