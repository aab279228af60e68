// The tag dispatcher: order of testing, numbered button tags, and the payloads parsed here.
#include "net/tag_dispatcher.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Stands in for every receiver interface at once. Each override appends its tag name and payload
// to one string as name[payload], with entries separated by spaces, so a test can compare all
// deliveries, in order, against a single expected string.
class recording_receivers : public session_tag_sink,
                            public automap_tag_sink,
                            public status_tag_sink,
                            public status_bar_tag_sink,
                            public group_tag_sink,
                            public button_tag_sink,
                            public popup_tag_sink,
                            public text_target_sink,
                            public channel_tag_sink,
                            public sound_tag_sink,
                            public config_tag_sink {
  public:
    void login(const char* name) override { add("login", name); }
    // Records the length argument after the payload, so the table row with payload "abc" expects
    // map[abc,3].
    void automap_map(const char* d, int n) override { add("map", d + std::string(",") + num(n)); }
    void automap_walkfail(const char* d) override { add("walkfail", d); }
    void direction_buttons_enable(bool on) override { add("dirs", on ? "on" : "off"); }
    // Both the buttons and the automap take the exit code.
    void exit_code(unsigned code) override { add("exit", num((long)code)); }
    void automap_areaname(const char* d) override { add("areaname", d); }
    void combat_started() override { add("combat", ""); }
    void combat_ended() override { add("ncombat", ""); }
    void set_uuid(const char* d) override { add("uuid", d); }
    void set_enemy(const char* d) override { add("enemy", d); }
    void group_update(const char* d) override { add("group", d); }
    void set_experience(const char* d) override { add("xpp", d); }
    void set_vitals(const char* d) override { add("hp", d); }
    void sound(const char* d) override { add("sound", d); }
    void hint_buttons_clear() override { add("bclear", ""); }
    void window_create(const char* d) override { add("window_create", d); }
    void append(const char* w) override { add("append", w); }
    void unappend() override { add("unappend", ""); }
    void chdiv(const char* c) override { add("chdiv", c); }
    void chudiv() override { add("chudiv", ""); }
    void divert(const char* w) override { add("divert", w); }
    void undivert() override { add("undivert", ""); }
    void config_cmd_process(const char* d) override { add("config", d); }
    void update_sky_display(const char* d) override { add("sky", d); }
    void set_conditions(const char* d) override { add("icons", d); }
    // Records the full tag name, the number parsed from it and the payload, so tag b12 with
    // payload north becomes hint[b12,12,north].
    void fkey_setup(const char* name, long n, const char* d) override {
        add("fkey", std::string(name) + "," + num(n) + "," + d);
    }
    void hint_setup(const char* name, long n, const char* d) override {
        add("hint", std::string(name) + "," + num(n) + "," + d);
    }
    void colorflash(const char* args) override { add("colorflash", args); }
    // This is the answer the dispatcher gets when it asks whether colour flashes are wanted. A
    // test sets flash_on to false to see a ColorFlash event dropped.
    bool colorflash_enabled() const override { return flash_on; }
    void ping_answer() override { add("pong", ""); }
    void set_login_phase(login_phase phase) override { add("phase", num((int)phase)); }

    // Gives the dispatcher the tag_sinks that all_sinks_to builds from this object. Tests may
    // clear single slots of the copy to model absent receivers.
    tag_sinks all() { return all_sinks_to(this); }

    // Returns everything recorded since the last call and starts a fresh record, so each table row
    // is checked against its own calls only.
    std::string take() {
        std::string r = calls;
        calls.clear();
        return r;
    }
    bool flash_on = true;

  private:
    static std::string num(long n) { return std::to_string(n); }
    // A space goes only between entries, so an empty record stays "" and a single call reads like
    // login[Bob].
    void add(const std::string& what, const std::string& data) {
        calls += (calls.empty() ? "" : " ") + what + "[" + data + "]";
    }
    std::string calls;
};

// Each row feeds one tag and checks both what reached the receivers and whether the no-handler
// warning was logged. Tag names match exactly and by case, so "Login" and "mapx" find nothing. A
// login payload is cut at its first newline, ncombat also clears the enemy with an empty payload,
// and numbered button tags need a positive number after b or bf.
TEST(TagDispatcher, RoutesByNameInOrder) {
    log_capture log(2);
    recording_receivers r;
    struct {
        const char* name;
        const char* data;
        const char* calls; // "" when only the no-handler warning is expected
    } table[] = {
        {"login", "Bob\nrest", "login[Bob]"},
        {"Login", "Bob", ""},
        {"map", "abc", "map[abc,3]"},
        {"walkfail", "n", "walkfail[n]"},
        {"areaname", "Mire", "areaname[Mire]"},
        {"combat", "", "combat[]"},
        {"ncombat", "", "ncombat[] enemy[]"},
        {"uuid", "u1", "uuid[u1]"},
        {"enemyhp", "50 rat", "enemy[50 rat]"},
        {"group", "g", "group[g]"},
        {"xpp", "1 2", "xpp[1 2]"},
        {"hp", "1 2 3 4 5 6", "hp[1 2 3 4 5 6]"},
        {"sound", "s", "sound[s]"},
        {"bclear", "", "bclear[]"},
        {"window_create", "w", "window_create[w]"},
        {"append", "who", "append[who]"},
        {"unappend", "", "unappend[]"},
        {"chdiv", "gossip", "chdiv[gossip]"},
        {"chudiv", "", "chudiv[]"},
        {"divert", "who", "divert[who]"},
        {"undivert", "", "undivert[]"},
        {"config", "c", "config[c]"},
        {"skystate", "s", "sky[s]"},
        {"icons", "i", "icons[i]"},
        {"b12", "north", "hint[b12,12,north]"},
        {"bf3", "cast", "fkey[bf3,3,cast]"},
        {"bf0", "x", ""},
        {"bx", "x", ""},
        {"b0", "x", ""},
        {"bf-2", "x", ""},
        {"b", "x", ""},
        {"mapx", "", ""},
    };
    for (const auto& t : table) {
        // Only log text written after this offset counts, so a warning from an earlier row cannot
        // satisfy a later one.
        size_t before = log.text().size();
        process_tagged_data(t.name, t.data, (int)strlen(t.data), r.all());
        EXPECT_EQ(r.take(), t.calls) << t.name;
        bool warned = log.text().find("Warning in vorn_mw::process_tagged_data(), no handler for "
                                      "tag '" +
                                          std::string(t.name) + "'.\n",
                                      before) != std::string::npos;
        // A row expects the warning exactly when it expects no calls, because t.calls[0] is the
        // terminating zero only for an empty string.
        EXPECT_EQ(warned, t.calls[0] == 0) << t.name;
    }
}

// Covers the dirs payload, which is an on/off word plus an optional two-letter exit code, and the
// event payloads, which are matched against a fixed set of names.
TEST(TagDispatcher, DirsAndEvents) {
    log_capture log(2);
    recording_receivers r;
    struct {
        const char* name;
        const char* data;
        const char* calls;
    } table[] = {
        {"dirs", "on AB", "dirs[on] exit[1] exit[1]"},
        {"dirs", "OFF ZZ", "dirs[off] exit[825] exit[825]"},
        {"dirs", "on", "dirs[on]"},
        {"dirs", "sideways CA", "exit[64] exit[64]"},
        {"event", "kxpong", "pong[]"},
        {"event", "kxpong extra", ""},
        {"event", "newcreate", "phase[1]"},
        {"event", "logoff", "phase[3]"},
        {"event", "ColorFlash red 3", "colorflash[red 3]"},
        {"event", "dance", ""},
    };
    // The table's codes follow ((first - 'A') << 5) | (second - 'A'). For "ZZ", 25 << 5 is 800 and
    // | 25 gives 825; for "CA", 2 << 5 gives 64. OFF works like off, but any other word skips the
    // enable call, still delivers the code and logs a bad dirs string. kxpong matches only when
    // alone, and ColorFlash passes on the rest of its text.
    for (const auto& t : table) {
        process_tagged_data(t.name, t.data, (int)strlen(t.data), r.all());
        EXPECT_EQ(r.take(), t.calls) << t.name << " " << t.data;
    }
    // With flashes turned off on the receiver side, the same event is dropped instead of
    // delivered.
    r.flash_on = false;
    process_tagged_data("event", "colorflash red", 14, r.all());
    EXPECT_EQ(r.take(), "");
    EXPECT_NE(log.text().find("bad dirs string 'sideways CA'"), std::string::npos);
    EXPECT_NE(log.text().find("got unhandled event 'kxpong extra'"), std::string::npos);
    EXPECT_NE(log.text().find("got unhandled event 'dance'"), std::string::npos);

    // Any two bytes give a defined code (no signed overflow on the shift).
    EXPECT_EQ(dirs_exit_code('A', 'B'), 1u);
    // Both terms are computed in unsigned arithmetic, so 0x00 - 'A' wraps around instead of going
    // negative, and the expected value is well defined.
    EXPECT_EQ(dirs_exit_code(0xFF, 0x00), ((0xFFu - 'A') << 5) | (0u - 'A'));
    // Five bytes: on, a space, and two bytes outside the letter range. They still produce one
    // code, delivered twice.
    process_tagged_data("dirs", "on \xff\x01", 5, r.all());
    const std::string code = std::to_string(dirs_exit_code(0xFF, 0x01));
    EXPECT_EQ(r.take(), "dirs[on] exit[" + code + "] exit[" + code + "]");
}

// A receiver that is not there drops its payloads with a verbose note, and the others still get
// theirs: "dirs" reaches the automap without buttons, "ncombat" the status display without an
// automap.
TEST(TagDispatcher, MissingReceiversDropTheirPayloads) {
    log_capture log(3);
    recording_receivers r;
    // This is a copy of the full set with the button and automap slots emptied; the remaining
    // slots still point at r.
    tag_sinks some = r.all();
    some.buttons = nullptr;
    some.automap = nullptr;
    process_tagged_data("dirs", "on AB", 5, some);
    process_tagged_data("ncombat", "", 0, some);
    process_tagged_data("b3", "x", 1, some);
    process_tagged_data("hp", "1", 1, some);
    // Only enemy[] from ncombat and hp[1] get through. With buttons and automap cleared, dirs and
    // b3 deliver nothing, and each leaves a no-receiver note in the log.
    EXPECT_EQ(r.take(), "enemy[] hp[1]");
    EXPECT_NE(log.text().find("no receiver for tag 'b3'"), std::string::npos);
    EXPECT_NE(log.text().find("no receiver for tag 'dirs'"), std::string::npos);

    // With no receivers at all every row of the table is safe, and nothing is delivered.
    const char* names[] = {"login",   "map",    "walkfail", "dirs",          "areaname", "combat",
                           "ncombat", "uuid",   "enemyhp",  "group",         "xpp",      "event",
                           "hp",      "sound",  "bclear",   "window_create", "append",   "unappend",
                           "chdiv",   "chudiv", "divert",   "undivert",      "config",   "skystate",
                           "icons",   "bf1",    "b1"};
    // A default-built tag_sinks has every slot empty. Every listed tag, plus the two events that
    // would need a receiver, is sent to it, and r must record nothing.
    const tag_sinks none;
    for (const char* name : names)
        process_tagged_data(name, "on AB", 5, none);
    process_tagged_data("event", "kxpong", 6, none);
    process_tagged_data("event", "colorflash red", 14, none);
    EXPECT_EQ(r.take(), "");
}

} // namespace
