// The receivers of tagged messages: one small interface per part of the client the dispatcher
// feeds, and the struct of pointers through which it reaches them.
#pragma once

#include "net/login_phase.h"

// The session: the character's login, identity and the connection's ping.
class session_tag_sink {
  public:
    virtual ~session_tag_sink() = default;
    // "login" with the character name (empty when the payload was empty).
    virtual void login(const char* name) = 0;
    virtual void set_uuid(const char* data) = 0;
    // "event kxpong": the answer to the last "kxping".
    virtual void ping_answer() = 0;
    // "event newcreate" and "event logoff".
    virtual void set_login_phase(login_phase phase) = 0;
};

class automap_tag_sink {
  public:
    virtual ~automap_tag_sink() = default;
    virtual void automap_map(const char* data, int length) = 0;
    virtual void automap_walkfail(const char* data) = 0;
    virtual void automap_areaname(const char* data) = 0;
    virtual void combat_started() = 0;
    virtual void combat_ended() = 0;
    // The exits of the room from "dirs".
    virtual void exit_code(unsigned code) = 0;
};

// The status display: health, mana, movement, experience and enemy bars.
class status_tag_sink {
  public:
    virtual ~status_tag_sink() = default;
    virtual void set_vitals(const char* data) = 0;
    virtual void set_experience(const char* data) = 0;
    virtual void set_enemy(const char* data) = 0;
};

// The status bar: the condition icons, and the game clock with the sky view.
class status_bar_tag_sink {
  public:
    virtual ~status_bar_tag_sink() = default;
    virtual void set_conditions(const char* data) = 0;
    virtual void update_sky_display(const char* data) = 0;
};

class group_tag_sink {
  public:
    virtual ~group_tag_sink() = default;
    virtual void group_update(const char* data) = 0;
};

// The button rows: direction pad, function keys and hint buttons.
class button_tag_sink {
  public:
    virtual ~button_tag_sink() = default;
    virtual void direction_buttons_enable(bool on) = 0;
    virtual void exit_code(unsigned code) = 0;
    virtual void hint_buttons_clear() = 0;
    virtual void fkey_setup(const char* name, long number, const char* data) = 0;
    virtual void hint_setup(const char* name, long number, const char* data) = 0;
};

// The pop-up manager: definitions of pop-up windows.
class popup_tag_sink {
  public:
    virtual ~popup_tag_sink() = default;
    virtual void window_create(const char* data) = 0;
};

// Where text runs go: the current text target and its color flashes.
class text_target_sink {
  public:
    virtual ~text_target_sink() = default;
    virtual void append(const char* window) = 0;
    virtual void unappend() = 0;
    virtual void divert(const char* window) = 0;
    virtual void undivert() = 0;
    // Whether "event colorflash" is shown at all; colorflash is called only when it is.
    virtual bool colorflash_enabled() const = 0;
    virtual void colorflash(const char* arguments) = 0;
};

class channel_tag_sink {
  public:
    virtual ~channel_tag_sink() = default;
    virtual void chdiv(const char* channel) = 0;
    virtual void chudiv() = 0;
};

// The channel window's side of the text routing: it takes the diverted runs.
class channel_text_sink : public channel_tag_sink {
  public:
    // One diverted text run; false when no channel took it (the caller shows it elsewhere, so
    // nothing is lost).
    virtual bool channel_text(const char* bytes, int length) = 0;
    // A new connection: whatever the last one diverted is over.
    virtual void end_diversion() = 0;
};

class sound_tag_sink {
  public:
    virtual ~sound_tag_sink() = default;
    virtual void sound(const char* data) = 0;
};

// The server's panel configuration commands ("config").
class config_tag_sink {
  public:
    virtual ~config_tag_sink() = default;
    virtual void config_cmd_process(const char* data) = 0;
};

// Every receiver the dispatcher reaches. A null pointer drops that receiver's payloads (a panel
// that is not there); an empty struct drops everything, which is what benchmarks and fuzzers of
// the stream alone want.
struct tag_sinks {
    session_tag_sink* session = nullptr;
    automap_tag_sink* automap = nullptr;
    status_tag_sink* status = nullptr;
    status_bar_tag_sink* status_bar = nullptr;
    group_tag_sink* group = nullptr;
    button_tag_sink* buttons = nullptr;
    popup_tag_sink* popups = nullptr;
    text_target_sink* text_target = nullptr;
    channel_tag_sink* channel = nullptr;
    sound_tag_sink* sound = nullptr;
    config_tag_sink* config = nullptr;
};

// Every receiver is the one object r: a recorder in tests, a checker in the fuzz target.
template <class receiver> tag_sinks all_sinks_to(receiver* r) {
    tag_sinks s;
    s.session = r;
    s.automap = r;
    s.status = r;
    s.status_bar = r;
    s.group = r;
    s.buttons = r;
    s.popups = r;
    s.text_target = r;
    s.channel = r;
    s.sound = r;
    s.config = r;
    return s;
}
