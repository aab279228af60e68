// main_speech: speech's keys, the panels' words and the setting.
#include "app/main_speech.h"

#include "app/channel_speech_command.h"
#include "app/session_end.h"
#include "app/text_path.h"
#include "config/dconfig.h"
#include "hud/vorn_accessible.h"
#include "panels/channels/channel_model.h"
#include "services/speechd_backend.h"
#include "util/client_text.h"

#include <chrono>
#include <wx/defs.h>

// A channel's speech mode and its recent lines are kept by the name the channel window keeps.
static_assert(channel_speech::max_name == channel_model::max_name,
              "channel names are cut where the channel window cuts them");

main_speech::main_speech(text_path& text)
    // The voice's worker wakes a resting main loop with every change of its state.
    : text(text), speech(*this, make_speechd_backend, wake_main_loop), feed(accessible_announce) {
    text.router().set_reader(&speech.reader());
    text.router().set_screen_reader(&feed.reader());
    text.router().set_channel_ear(&ear);
    // Both voices follow the character's channel modes.
    auto modes = [](const std::string& channel) { return DConfig::get().channel_mode(channel); };
    speech.reader().set_channel_modes(modes);
    feed.reader().set_channel_modes(modes);
}

main_speech::~main_speech() {
    text.router().set_reader(nullptr);
    text.router().set_screen_reader(nullptr);
    text.router().set_channel_ear(nullptr);
}

namespace {

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void main_speech::tick() {
    speech.tick();
    feed.set_active(accessible_active() && !speech.reader().active());
    if (feed.active())
        feed.tick(now_ms());
}

bool main_speech::tick_has_work() const {
    // A screen reader that began or stopped reading while the tick rested: the feed follows.
    if (feed.active() != (accessible_active() && !speech.reader().active()))
        return true;
    return speech.tick_has_work() || (feed.active() && feed.tick_has_work(now_ms()));
}

int main_speech::due_in_ms() const {
    const int64_t due = feed.active() ? feed.due_in_ms(now_ms()) : -1;
    return due > INT32_MAX ? INT32_MAX : (int)due;
}

bool main_speech::speech_setting_on() const {
    return DConfig::get().get(setting::speak_game_text) != 0;
}

void main_speech::store_speech_setting(bool on) {
    DConfig::get().set(setting::speak_game_text, on ? 1 : 0);
}

// The service's reasons come in UTF-8; the main window shows the client's 8-bit text.
void main_speech::show_speech_message(const std::string& line) {
    std::string shown;
    utf8_to_client_text(line.data(), line.size(), shown);
    text.begin_client_message();
    text.write_main_text((shown + "\n").c_str());
}

bool main_speech::channel_command(const char* argument, std::string* reply) {
    return channel_speech_command(argument, DConfig::get(), reply);
}

void main_speech::say_on_demand(const std::string& words) {
    if (!speech.say_now(words))
        feed.say_now(words);
}

namespace {

// The digit of a key pressed with Shift: the toolkit may give the digit or, on a US layout, the
// sign above it. 0 for no digit key; 10 for the key 0.
int shifted_digit(int code) {
    static const char signs[] = "!@#$%^&*()";
    if (code >= '1' && code <= '9')
        return code - '0';
    if (code == '0')
        return 10;
    for (int i = 0; signs[i]; i++)
        if (code == signs[i])
            return i + 1;
    return 0;
}

} // namespace

bool main_speech::channel_key(int code, bool ctrl, bool alt, bool shift) {
    if (!alt || ctrl)
        return false;
    if (!shift && (code == ',' || code == '.')) {
        say_on_demand(ear.choose(code == ',' ? -1 : 1));
        return true;
    }
    if (shift) {
        if (const int n = shifted_digit(code)) {
            say_on_demand(ear.recent(n));
            return true;
        }
    }
    return false;
}

void main_speech::add_words(char letter, std::function<std::string()> words) {
    words_keys.push_back({letter, std::move(words)});
}

std::string main_speech::panel_words(int letter) const {
    for (const panel_words_key& key : words_keys)
        if (key.letter == letter)
            return key.words();
    return "";
}

void main_speech::say_client_line(const std::string& line) {
    if (!speech.say_client_line(line))
        feed.client_line(line);
}

bool main_speech::key(int code, bool ctrl, bool alt, bool shift) {
    feed.key_pressed();
    if (channel_key(code, ctrl, alt, shift))
        return true;
    if (code == WXK_CONTROL || code == WXK_RAW_CONTROL) {
        // As a screen reader's: the voice stops, and the key goes on to whatever it starts.
        speech.silence();
        return false;
    }
    if (shift)
        return false;
    if (alt && !ctrl && code >= '0' && code <= '9')
        return speech.review(code == '0' ? 10 : code - '0');
    if (alt && ctrl) {
        const int letter = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
        const std::string words = panel_words(letter);
        if (!words.empty())
            return speech.say_now(words);
    }
    return false;
}
