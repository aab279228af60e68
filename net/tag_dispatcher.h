// The tag dispatcher: routes each tagged message by name to the part of the client it concerns.
#pragma once

// What the dispatcher reaches; the main window implements it (panels not built yet ignore
// their payloads).
class tag_receivers {
  public:
    virtual ~tag_receivers() = default;

    // "login" with the character name (empty when the payload was empty).
    virtual void login(const char* name) = 0;
    virtual void automap_map(const char* data, int length) = 0;
    virtual void automap_walkfail(const char* data) = 0;
    virtual void direction_buttons_enable(bool on) = 0;
    virtual void exit_code(unsigned code) = 0;
    virtual void automap_areaname(const char* data) = 0;
    virtual void combat_started() = 0;
    virtual void combat_ended() = 0;
    virtual void set_uuid(const char* data) = 0;
    virtual void set_enemy(const char* data) = 0;
    virtual void group_update(const char* data) = 0;
    virtual void set_experience(const char* data) = 0;
    virtual void set_vitals(const char* data) = 0;
    virtual void sound(const char* data) = 0;
    virtual void hint_buttons_clear() = 0;
    virtual void window_create(const char* data) = 0;
    virtual void append(const char* window) = 0;
    virtual void unappend() = 0;
    virtual void chdiv(const char* channel) = 0;
    virtual void chudiv() = 0;
    virtual void divert(const char* window) = 0;
    virtual void undivert() = 0;
    virtual void config_cmd_process(const char* data) = 0;
    virtual void update_sky_display(const char* data) = 0;
    virtual void set_conditions(const char* data) = 0;
    virtual void fkey_setup(const char* name, long number, const char* data) = 0;
    virtual void hint_setup(const char* name, long number, const char* data) = 0;

    // "event" words.
    virtual void colorflash(const char* arguments) = 0; // only called when the preference is on
    virtual bool colorflash_enabled() const = 0;
    virtual void ping_answer() = 0;
    virtual void set_login_phase(int phase) = 0;
};

// Receivers that take every message and do nothing with it: benchmarks and tools override only
// what they watch.
class ignoring_tag_receivers : public tag_receivers {
  public:
    void login(const char*) override {}
    void automap_map(const char*, int) override {}
    void automap_walkfail(const char*) override {}
    void direction_buttons_enable(bool) override {}
    void exit_code(unsigned) override {}
    void automap_areaname(const char*) override {}
    void combat_started() override {}
    void combat_ended() override {}
    void set_uuid(const char*) override {}
    void set_enemy(const char*) override {}
    void group_update(const char*) override {}
    void set_experience(const char*) override {}
    void set_vitals(const char*) override {}
    void sound(const char*) override {}
    void hint_buttons_clear() override {}
    void window_create(const char*) override {}
    void append(const char*) override {}
    void unappend() override {}
    void chdiv(const char*) override {}
    void chudiv() override {}
    void divert(const char*) override {}
    void undivert() override {}
    void config_cmd_process(const char*) override {}
    void update_sky_display(const char*) override {}
    void set_conditions(const char*) override {}
    void fkey_setup(const char*, long, const char*) override {}
    void hint_setup(const char*, long, const char*) override {}
    void colorflash(const char*) override {}
    bool colorflash_enabled() const override { return false; }
    void ping_answer() override {}
    void set_login_phase(int) override {}
};

// A character name from "login" holds at most this many bytes (the rest of the line is cut).
constexpr int max_login_name = 5999;

void process_tagged_data(const char* name, const char* data, int length, tag_receivers& to);

// The direction code of a "dirs" payload's second word: ((c1 - 'A') << 5) | (c2 - 'A') in
// unsigned arithmetic, so any two bytes give a defined value.
unsigned dirs_exit_code(unsigned char c1, unsigned char c2);
