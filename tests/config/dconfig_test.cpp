// Configuration store: files byte for byte, round trips, old locations, damaged and hostile
// input, safe saving, and what each setter asks of the interface.
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Fonts with fixed descriptions, so files do not depend on the platform's font names.
class fixed_fonts : public config_fonts {
  public:
    // These four values match what FileCutAtEveryOffsetKeepsWhatWasRead passes to default_char_cfg
    // and the button font written in golden_bob, so defaults the store builds from this object
    // agree with both.
    std::string text_font_description() const override { return "Mono 8"; }
    int text_font_size() const override { return 8; }
    std::string button_font_description() const override { return "Sans 6"; }
    int button_font_size() const override { return 6; }
    // Appends rather than replaces, so a test sees both the order and the count of font
    // applications; SystemAudioLoginAndReset clears it before a login and expects exactly one text
    // and one button entry.
    void apply_text_font(const std::string& d, int size) override {
        applied += "text " + d + " " + std::to_string(size) + ";";
    }
    void apply_button_font(const std::string& d, int size) override {
        applied += "button " + d + " " + std::to_string(size) + ";";
    }
    // Running record of apply calls, each ending in ";"; only cleared by tests.
    std::string applied;
};

// Records every request as a short word, in order.
class recording_ui : public config_ui {
  public:
    // Each request becomes one word: the menu id as passed and "+" or "-" for the check state. A
    // test then compares a whole sequence against a fixed string such as "check29+".
    void set_menu_check(int id, bool on) override { add("check" + num(id) + (on ? "+" : "-")); }
    void layout() override { add("layout"); }
    void repaint() override { add("repaint"); }
    // The rebuild flag gets its own word because some settings, like current_background_theme and
    // theme_bg_setting, ask for a rebuild and current_theme does not.
    void apply_themes(bool rebuild) override { add(rebuild ? "themes+bg" : "themes"); }
    void apply_fonts() override { add("fonts"); }
    void apply_panel_settings() override { add("panels"); }
    void mark_layout_report_due() override { add("due"); }
    // Read by the store; SettersAskTheInterfaceForWhatTheyChange turns it on, then off to show
    // that status_bar alone no longer reaches show_status_bar.
    bool character_logged_in() const override { return logged_in; }
    void show_status_bar_part(status_bar_part p, bool on) override {
        // Only status_bar_part::sky is named; every other part is recorded as "statuspart".
        add(std::string(p == status_bar_part::sky ? "sky" : "statuspart") + (on ? "+" : "-"));
    }
    void show_status_bar(bool on) override { add(std::string("statusbar") + (on ? "+" : "-")); }
    void set_status_display_switch(status_bar_switch w, bool on) override {
        add("switch" + num((int)w) + (on ? "+" : "-"));
    }
    void show_status_display(bool on) override { add(std::string("display") + (on ? "+" : "-")); }
    void show_main_scrollbar(bool on) override { add(std::string("scroll") + (on ? "+" : "-")); }
    void hide_group_display() override { add("hidegroup"); }
    void enable_channel_window(bool on) override { add(std::string("channel") + (on ? "+" : "-")); }
    void set_automap_size(int size) override { add("mapsize" + num(size)); }
    void reapply_panels() override { add("reapply"); }
    // Returns audio_works, so a test can make audio fail to start. With 0, SetSystemAudio(1) stops
    // audio again and GetSystemAudio reports 0.
    int start_audio() override {
        add("start");
        return audio_works;
    }
    void stop_audio() override { add("stop"); }
    void follow_speech_setting(bool on) override { add(std::string("speech") + (on ? "+" : "-")); }
    void follow_split_view_setting(bool on) override {
        add(std::string("split") + (on ? "+" : "-"));
    }

    // Hands back everything recorded since the last take and empties the record, so each check
    // sees only the requests of the step just run. Tests call it once and drop the result to
    // discard the requests of their setup.
    std::string take() {
        std::string r = calls;
        calls.clear();
        return r;
    }
    // Starts false, so setters in most tests run as if no character is playing.
    bool logged_in = false;
    // Nonzero by default, so start_audio reports success unless a test clears it.
    int audio_works = 1;

  private:
    static std::string num(int n) { return std::to_string(n); }
    // Separates words with one space and adds none in front, so no requests at all read as the
    // empty string.
    void add(const std::string& s) { calls += (calls.empty() ? "" : " ") + s; }
    std::string calls;
};

// Each test gets one temp directory shared by every store it creates, plus fonts and a recording
// interface that outlive a restart via fresh().
class Store : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    // A new store over the same directory, as after a restart.
    void fresh() {
        // Replacing the store drops every configuration held in memory, while dir, fonts and ui
        // stay. After fresh() only what reached the files survives, which is how the round trip
        // and restart tests observe persistence.
        store.reset(new DConfig);
        store->attach(&ui, &fonts);
        store->set_directory(dir.path().c_str());
    }
    // Builds a path under the test directory, for example file("char_configs/Bob.cfg").
    std::string file(const std::string& tail) const { return dir.path() + "/" + tail; }

    // Declared first, so its path exists before SetUp hands it to the store.
    temp_dir dir;
    fixed_fonts fonts;
    recording_ui ui;
    std::unique_ptr<DConfig> store;
};

// Exact bytes of Bob's character file as make_bob leaves him. One element per line with two-space
// indent, markup characters in text written as entities, and, unlike the system file, no XML
// header. FileCutAtEveryOffsetKeepsWhatWasRead also relies on every setting key appearing once
// here with a number right after its opening tag.
const char* const golden_bob = "<single_config>\n"
                               "  <name>Bob</name>\n"
                               "  <font>Mono &lt;b&gt; &amp; 9</font>\n"
                               "  <font_size>9</font_size>\n"
                               "  <button_font>Sans 6</button_font>\n"
                               "  <button_font_size>6</button_font_size>\n"
                               "  <keypad_walking>0</keypad_walking>\n"
                               "  <url_hotlinking>1</url_hotlinking>\n"
                               "  <compact_mode>0</compact_mode>\n"
                               "  <local_echo>1</local_echo>\n"
                               "  <cmd_separator>1</cmd_separator>\n"
                               "  <cmd_pushthrough>0</cmd_pushthrough>\n"
                               "  <hint_button_enable>1</hint_button_enable>\n"
                               "  <direction_button_enable>0</direction_button_enable>\n"
                               "  <fkey_button_display>0</fkey_button_display>\n"
                               "  <button_tooltips>0</button_tooltips>\n"
                               "  <status_bar>1</status_bar>\n"
                               "  <sky_bar>1</sky_bar>\n"
                               "  <exp_display>1</exp_display>\n"
                               "  <hpbar_enable>1</hpbar_enable>\n"
                               "  <hp_display>0</hp_display>\n"
                               "  <enemy_hpbar_enable>1</enemy_hpbar_enable>\n"
                               "  <enemy_hp_display>1</enemy_hp_display>\n"
                               "  <group_status_display>1</group_status_display>\n"
                               "  <group_status_inverted_bars>1</group_status_inverted_bars>\n"
                               "  <popup_display>1</popup_display>\n"
                               "  <locking_scrollback_enable>0</locking_scrollback_enable>\n"
                               "  <mw_scrollbar_enable>1</mw_scrollbar_enable>\n"
                               "  <current_layout>2</current_layout>\n"
                               "  <current_theme>40</current_theme>\n"
                               "  <current_background_theme>2</current_background_theme>\n"
                               "  <font_colors_setting>0</font_colors_setting>\n"
                               "  <theme_bg_setting>3</theme_bg_setting>\n"
                               "  <automap_docked>1</automap_docked>\n"
                               "  <automap_display>1</automap_display>\n"
                               "  <automap_size>11</automap_size>\n"
                               "  <input_height>-5</input_height>\n"
                               "  <channel_window_enable>0</channel_window_enable>\n"
                               "  <channel_window_height>25</channel_window_height>\n"
                               "  <channel_window_dupe>1</channel_window_dupe>\n"
                               "  <colorflash_enable>1</colorflash_enable>\n"
                               "  <speak_game_text>0</speak_game_text>\n"
                               "  <reconnect_when_lost>1</reconnect_when_lost>\n"
                               "  <split_view_while_held>0</split_view_while_held>\n"
                               "  <notify_when_away>0</notify_when_away>\n"
                               "  <channel_speech_list>\n"
                               "    <single_channel_speech>\n"
                               "      <name>tell</name>\n"
                               "      <mode>interrupt</mode>\n"
                               "    </single_channel_speech>\n"
                               "    <single_channel_speech>\n"
                               "      <name>a&amp;b</name>\n"
                               "      <mode>silent</mode>\n"
                               "    </single_channel_speech>\n"
                               "  </channel_speech_list>\n"
                               "  <popup_window_list>\n"
                               "    <single_popup_window>\n"
                               "      <name>who</name>\n"
                               "      <x>10</x>\n"
                               "      <y>-20</y>\n"
                               "      <width>300</width>\n"
                               "      <height>200</height>\n"
                               "    </single_popup_window>\n"
                               "  </popup_window_list>\n"
                               "</single_config>\n";

// Bob as golden_bob describes him.
void make_bob(DConfig& store) {
    // Logging in right after the default setup names the blank configuration rather than making a
    // new one (see FirstStartThenFirstLogin). So every field not set below keeps its default, and
    // those defaults show in golden_bob.
    store.setup_default_config("");
    store.login("Bob");
    char_cfg& bob = *store.current();
    // The angle brackets and ampersand check escaping, seen in golden_bob as "Mono &lt;b&gt; &amp;
    // 9".
    bob.font = "Mono <b> & 9";
    bob.font_size = 9;
    bob[setting::keypad_walking] = 0;
    bob[setting::current_theme] = 40;
    bob[setting::input_height] = -5; // written as held; only loading normalises
    bob[setting::reconnect_when_lost] = 1;
    bob[setting::split_view_while_held] = 0; // kept off, as a player may turn it
    bob[setting::notify_when_away] = 0;
    // Both names pass the channel name rules; "a&b" checks that the ampersand is written as &amp;
    // in the channel list.
    ASSERT_TRUE(store.set_channel_mode("tell", channel_speech_mode::interrupt));
    ASSERT_TRUE(store.set_channel_mode("a&b", channel_speech_mode::silent));
    popup_geometry who;
    who.name = "who";
    who.x = 10;
    who.y = -20;
    who.width = 300;
    who.height = 200;
    who.requested_w = 77; // memory only
    // No record named "who" exists yet, so this adds one; golden_bob then shows its geometry but
    // not requested_w.
    store.popup_store(who);
}

TEST_F(Store, SavesFilesExactlyAsLaidOut) {
    make_bob(*store);
    // Setting the uuid also stamps uuid_create_time; the expected system file below uses that same
    // number for both voting time fields.
    store->set_uuid("abc");
    const std::string now = std::to_string(store->uuid_create_time);
    // Only entries with set true are written, with the index inside the tag names. The name and
    // url are escaped like any text: "&" becomes &amp; and "<v>" becomes &lt;v&gt;.
    store->vote_menu[3] = {true, "Top & best", "http://x/<v>"};
    // Writes both the system file and the current character's file.
    store->save_system_config_file();

    EXPECT_EQ(read_file(file("char_configs/Bob.cfg")), golden_bob);
    // The system file, unlike a character file, starts with an ISO-8859-1 XML header and ends with
    // an empty line.
    EXPECT_EQ(read_file(file("mire_vale.cfg")),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<system_config_list>\n"
              "  <uuid>abc</uuid>\n"
              "  <uuid_create_time>" +
                  now +
                  "</uuid_create_time>\n"
                  "  <curr_config>Bob</curr_config>\n"
                  "  <system_audio_enable>1</system_audio_enable>\n"
                  "  <last_voting_time>" +
                  now +
                  "</last_voting_time>\n"
                  "  <last_voting_reminder_time>" +
                  now +
                  "</last_voting_reminder_time>\n"
                  "  <voting_reminders>1</voting_reminders>\n"
                  "  <vote_menu3_name>Top &amp; best</vote_menu3_name>\n"
                  "  <vote_menu3_url>http://x/&lt;v&gt;</vote_menu3_url>\n"
                  "</system_config_list>\n"
                  "\n");
    struct stat st;
    ASSERT_EQ(stat(file("char_configs").c_str(), &st), 0);
    // Only the permission bits are compared: the character directory must be private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Store, RoundTripKeepsEveryField) {
    make_bob(*store);
    char_cfg& bob = *store->current();
    // A value the loader accepts as it stands, unlike make_bob's -5, so the loaded copy can be
    // compared field by field.
    bob[setting::input_height] = 100;
    // Three new names on top of make_bob's "who", so Bob ends with four records, checked at the
    // end of the test.
    for (int i = 0; i < 3; i++) {
        popup_geometry p;
        p.name = "win" + std::to_string(i);
        p.x = i;
        p.width = 10 * i;
        store->popup_store(p);
    }
    // Bob stays in memory as a second configuration; Ann starts from defaults and becomes current.
    store->login("Ann");
    (*store->current())[setting::automap_size] = 15;
    store->vote_menu[15] = {true, "last", "u"};
    store->set_uuid("0123456789abcdef0123456789abcdef"); // saves at once
    // Copies are taken before fresh(), so the comparison is between what was saved and what a new
    // store loads.
    const char_cfg saved_bob = *store->get_or_load("Bob");
    const char_cfg saved_ann = *store->current();
    const int32_t created = store->uuid_create_time;

    fresh();
    // The system file names Ann in curr_config, so loading makes her current and her file is read.
    store->load_system_config_file();
    ASSERT_NE(store->current(), nullptr);
    EXPECT_EQ(store->current()->name, "Ann");
    EXPECT_STREQ(store->get_uuid(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(store->uuid_create_time, created);
    EXPECT_EQ(store->vote_menu[15].name, "last");
    EXPECT_EQ(store->vote_menu[15].url, "u");
    // Entry 0 was never set, and a round trip must not turn an absent entry into a set one.
    EXPECT_FALSE(store->vote_menu[0].set);

    // Ann comes from the system load, and Bob is read from his own file on demand by get_or_load.
    for (const char_cfg* expected : {&saved_ann, &saved_bob}) {
        const char_cfg* loaded = store->get_or_load(expected->name.c_str());
        ASSERT_NE(loaded, nullptr) << expected->name;
        EXPECT_EQ(loaded->font, expected->font);
        EXPECT_EQ(loaded->font_size, expected->font_size);
        EXPECT_EQ(loaded->button_font, expected->button_font);
        EXPECT_EQ(loaded->button_font_size, expected->button_font_size);
        for (const setting_info& info : setting_table)
            EXPECT_EQ((*loaded)[info.id], (*expected)[info.id]) << info.key;
        // Popup records are compared as sorted text keys, so the order they are kept in need not
        // survive a round trip; requested_w is left out because it is never saved.
        auto key = [](const popup_geometry& p) {
            return p.name + "," + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                   std::to_string(p.width) + "," + std::to_string(p.height);
        };
        std::vector<std::string> a, b;
        for (const auto& p : loaded->popups)
            a.push_back(key(p));
        for (const auto& p : expected->popups)
            b.push_back(key(p));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << expected->name;
        // Channel modes are compared in order, so their sequence in the file must be kept.
        ASSERT_EQ(loaded->channel_modes.size(), expected->channel_modes.size()) << expected->name;
        for (size_t i = 0; i < loaded->channel_modes.size(); i++) {
            EXPECT_EQ(loaded->channel_modes[i].name, expected->channel_modes[i].name);
            EXPECT_EQ(loaded->channel_modes[i].mode, expected->channel_modes[i].mode);
        }
    }
    EXPECT_EQ(store->get_or_load("Bob")->popups.size(), 4u);
    EXPECT_EQ(store->get_or_load("Bob")->channel_modes.size(), 2u);
}

TEST_F(Store, FirstStartThenFirstLogin) {
    log_capture log;
    // With no system file, loading logs the error and still sets up a 32-character uuid starting
    // "DFLT" and a blank, unnamed current configuration with current_layout 2.
    store->load_system_config_file();
    EXPECT_EQ(std::string(store->get_uuid()).substr(0, 4), "DFLT");
    EXPECT_EQ(strlen(store->get_uuid()), 32u);
    ASSERT_NE(store->current(), nullptr);
    EXPECT_EQ(store->current()->name, "");
    EXPECT_EQ(store->get(setting::current_layout), 2);
    EXPECT_NE(log.text().find("Unable to load system config - cannot open config file"),
              std::string::npos);

    char_cfg* blank = store->current();
    store->login("Bob");
    // Logging in on the unnamed blank configuration names it instead of creating or loading
    // another.
    EXPECT_EQ(store->current(), blank); // the name is attached to the blank configuration
    EXPECT_EQ(blank->name, "Bob");
    // A login alone writes nothing (file_size gives -1 for a missing file); the character file
    // appears only with the save below.
    EXPECT_EQ(test_support::file_size(file("char_configs/Bob.cfg")), -1);
    store->save_system_config_file();
    EXPECT_NE(test_support::file_size(file("char_configs/Bob.cfg")), -1);
    EXPECT_NE(read_file(file("mire_vale.cfg")).find("  <curr_config>Bob</curr_config>\n"),
              std::string::npos);
}

TEST_F(Store, LoadingNormalisesAndHonoursLegacyKeys) {
    ASSERT_EQ(mkdir(file("char_configs").c_str(), 0700), 0);
    // Out-of-range values, two legacy keys (zmud_color_display and use_new_layout), an unknown
    // nested element and a non-numeric value, all in one file.
    write_file(file("char_configs/Eve.cfg"),
               "<single_config><name>Eve</name><font_size>1</font_size>"
               "<automap_size>0</automap_size><input_height>1000</input_height>"
               "<current_layout>-3</current_layout><keypad_walking>2</keypad_walking>"
               "<group_status_display>-1</group_status_display>"
               "<theme_bg_setting>9</theme_bg_setting><channel_window_height>81"
               "</channel_window_height><zmud_color_display>1</zmud_color_display>"
               "<use_new_layout>7</use_new_layout><unknown><deep>1</deep></unknown>"
               "<hp_display>x</hp_display></single_config>");
    const char_cfg* eve = store->get_or_load("Eve");
    ASSERT_NE(eve, nullptr);
    // Each out-of-range value is replaced rather than clamped to a bound: font size 1 becomes 10,
    // automap size 0 becomes 11, and input height 1000 becomes 48.
    EXPECT_EQ(eve->font_size, 10);
    EXPECT_EQ((*eve)[setting::automap_size], 11);
    EXPECT_EQ((*eve)[setting::input_height], 48);
    EXPECT_EQ((*eve)[setting::current_layout], 1); // use_new_layout came later in the file
    EXPECT_EQ((*eve)[setting::keypad_walking], 0);
    EXPECT_EQ((*eve)[setting::group_status_display], 0);
    EXPECT_EQ((*eve)[setting::theme_bg_setting], 3);
    EXPECT_EQ((*eve)[setting::channel_window_height], 25);
    // golden_bob shows font_colors_setting 0 as the default, so the 2 here comes from the legacy
    // zmud_color_display element.
    EXPECT_EQ((*eve)[setting::font_colors_setting], 2);
    EXPECT_EQ((*eve)[setting::hp_display], 0);            // not a number: the default stays
    EXPECT_EQ((*eve)[setting::speak_game_text], 0);       // a file from before speech
    EXPECT_EQ((*eve)[setting::reconnect_when_lost], 0);   // and from before reconnecting
    EXPECT_EQ((*eve)[setting::split_view_while_held], 1); // and before the split view: on
    EXPECT_EQ((*eve)[setting::notify_when_away], 1);      // and before notifications: on
    EXPECT_TRUE(eve->channel_modes.empty());              // every channel spoken
}

TEST_F(Store, WrongNameOldLocationAndBadHeader) {
    log_capture log;
    ASSERT_EQ(mkdir(file("char_configs").c_str(), 0700), 0);
    // The file is found under Bob's name but names Alice inside, so it is refused and logged
    // rather than loaded as Bob.
    write_file(file("char_configs/Bob.cfg"), "<single_config><name>Alice</name></single_config>");
    EXPECT_EQ(store->get_or_load("Bob"), nullptr);
    EXPECT_NE(log.text().find("Error in DConfig::load_xml_single_system_config(), got bad name "
                              "'Alice' for loaded config 'Bob'.\n"),
              std::string::npos);

    // The older place is read, the file moved under char_configs/ and removed.
    write_file(file("Old.cfg"),
               "<single_config><name>Old</name><automap_size>20</automap_size></single_config>");
    // No char_configs/Old.cfg exists, so the loader falls back to Old.cfg in the base directory.
    const char_cfg* old = store->get_or_load("Old");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ((*old)[setting::automap_size], 20);
    EXPECT_EQ(test_support::file_size(file("Old.cfg")), -1);
    EXPECT_NE(read_file(file("char_configs/Old.cfg")).find("<automap_size>20</automap_size>"),
              std::string::npos);

    // A bad first line keeps every system default and still chooses a default configuration.
    write_file(file("mire_vale.cfg"), "<xml>\n<system_config_list><uuid>u</uuid>"
                                      "<system_audio_enable>0</system_audio_enable>"
                                      "</system_config_list>\n");
    write_file(file("sound_version.cfg"), "x");
    write_file(file("bootname.txt"), "x");
    // A restart, so the load below starts from nothing in memory.
    fresh();
    store->load_system_config_file();
    EXPECT_EQ(std::string(store->get_uuid()).substr(0, 4), "DFLT");
    EXPECT_EQ(store->GetSystemAudio(), 1);
    ASSERT_NE(store->current(), nullptr);
    EXPECT_EQ(store->current()->name, "");
    EXPECT_NE(log.text().find("Warning in load_system_config_file() - bad XML header, bailing.\n"),
              std::string::npos);
    // Loading the system file removes sound_version.cfg from the directory.
    EXPECT_EQ(test_support::file_size(file("sound_version.cfg")), -1);
}

// Moving a file out of the old location must not lose it when the new one cannot be written:
// a plain file named char_configs stands where the directory belongs.
TEST_F(Store, OldLocationFileSurvivesAFailedMove) {
    log_capture log;
    const std::string old_bytes =
        "<single_config><name>Old</name><automap_size>20</automap_size></single_config>\n";
    write_file(file("Old.cfg"), old_bytes);
    // A plain file named char_configs blocks creating the directory, so writing the moved file
    // must fail.
    write_file(file("char_configs"), "in the way");

    const char_cfg* old = store->get_or_load("Old");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ((*old)[setting::automap_size], 20);
    // The move failed, yet the configuration loaded from the old file, and that file is byte for
    // byte unchanged.
    EXPECT_EQ(read_file(file("Old.cfg")), old_bytes);
    EXPECT_EQ(read_file(file("char_configs")), "in the way");
    EXPECT_NE(log.text().find("Error in DConfig::get_or_load(), unable to move old style per-char "
                              "config file '" +
                              file("Old.cfg") + "' to '" + file("char_configs/Old.cfg") +
                              "'; the old file is kept.\n"),
              std::string::npos)
        << log.text();

    // Once the way is clear, the next start finishes the move.
    ASSERT_EQ(unlink(file("char_configs").c_str()), 0);
    // fresh() forgets that Old was already loaded, so get_or_load reads the old location again and
    // retries the move.
    fresh();
    ASSERT_NE(store->get_or_load("Old"), nullptr);
    EXPECT_EQ(test_support::file_size(file("Old.cfg")), -1);
    EXPECT_NE(read_file(file("char_configs/Old.cfg")).find("<automap_size>20</automap_size>"),
              std::string::npos);
}

// Every prefix of a character file loads: values whose text was read, defaults for the rest.
TEST_F(Store, FileCutAtEveryOffsetKeepsWhatWasRead) {
    ASSERT_EQ(mkdir(file("char_configs").c_str(), 0700), 0);
    const std::string full = golden_bob;
    // Built from the same four font values fixed_fonts reports, so it matches what the store uses
    // for keys the cut file no longer holds.
    const char_cfg defaults = default_char_cfg("Mono 8", 8, "Sans 6", 6);
    // Every length from the empty file through the whole file, inclusive.
    for (size_t cut = 0; cut <= full.size(); cut++) {
        fresh();
        write_file(file("char_configs/Bob.cfg"), full.substr(0, cut));
        const char_cfg* bob = store->get_or_load("Bob");
        // The loader sees a value once the "<" that ends its text has been read.
        auto read_before_cut = [&](const std::string& key) {
            // The "<" of "</name>" is at offset 27 in golden_bob, so a cut of 27 must give no
            // configuration and a cut of 28 must give Bob. The brackets around each key also keep,
            // for example, hp_display from matching inside enemy_hp_display.
            return full.find("</" + key + ">") < cut;
        };
        if (!read_before_cut("name")) {
            EXPECT_EQ(bob, nullptr) << cut;
            continue;
        }
        ASSERT_NE(bob, nullptr) << cut;
        EXPECT_EQ(bob->font_size, read_before_cut("font_size") ? 9 : 8) << cut;
        for (const setting_info& info : setting_table) {
            std::string open = "<" + std::string(info.key) + ">";
            // Every key in setting_table must appear in golden_bob, or find fails and the offset
            // is meaningless.
            size_t at = full.find(open) + open.size();
            // atoi reads the number right after the opening tag, for example -5 for input_height,
            // which is then replaced by the 48 that loading produces.
            int in_file = atoi(full.c_str() + at);
            if (info.id == setting::input_height)
                in_file = 48; // normalised
            int expected = read_before_cut(info.key) ? in_file : defaults[info.id];
            ASSERT_EQ((*bob)[info.id], expected) << info.key << " cut at " << cut;
        }
    }
}

TEST_F(Store, FailedSaveKeepsThePreviousFile) {
    make_bob(*store);
    store->save_system_config_file();
    const std::string system_before = read_file(file("mire_vale.cfg"));
    const std::string bob_before = read_file(file("char_configs/Bob.cfg"));
    ASSERT_FALSE(system_before.empty());

    (*store->current())[setting::automap_size] = 33;
    // Together with Bob's file, these 400-character texts push both files well past the 300-byte
    // limit set in the child.
    store->vote_menu[0] = {true, std::string(400, 'n'), std::string(400, 'u')};
    // The size limit and the failing save run in a child process, so the parent keeps its normal
    // limits and checks the files afterwards.
    pid_t child = fork();
    if (child == 0) {
        // Writes beyond 300 bytes fail with EFBIG: the files are cut short in the middle.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 300 bytes, so the child cannot raise them again.
        struct rlimit limit = {300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        store->save_system_config_file();
        // _exit ends the child without exit handlers or static destructors, so it does nothing
        // after the save.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Both files still hold their earlier bytes even though each write was cut short, so a save
    // must not write the final file in place.
    EXPECT_EQ(read_file(file("mire_vale.cfg")), system_before);
    EXPECT_EQ(read_file(file("char_configs/Bob.cfg")), bob_before);
    std::string listing = test_support::run_capture({"ls", "-A", dir.path(), file("char_configs")},
                                                    test_support::environment_with({}), 5000);
    // Lists both the base and the character directory, including hidden names, to check that no
    // ".tmp-" file is left behind after the failed writes.
    EXPECT_EQ(listing.find(".tmp-"), std::string::npos) << listing;
}

TEST_F(Store, HostileNamesStayInMemory) {
    log_capture log;
    // A file waiting where "../evil" would lead.
    temp_dir outer;
    std::string inner = outer.path() + "/cfg";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    // The store now works inside inner, so the old-location path for "../evil" reaches
    // outer/evil.cfg.
    store->set_directory(inner.c_str());
    write_file(outer.path() + "/evil.cfg",
               "<single_config><name>../evil</name><automap_size>99</automap_size>"
               "</single_config>");
    store->setup_default_config("");
    store->login("Bob");
    // Each name gets a configuration in memory only: automap_size stays at the default 11 and
    // never takes the 99 from evil.cfg.
    for (const char* name : {"../evil", "a/b", "a\\b", "x..y", "tab\there", ""}) {
        store->login(name);
        ASSERT_NE(store->current(), nullptr);
        EXPECT_EQ(store->current()->name, name);
        EXPECT_EQ(store->get(setting::automap_size), 11) << name;
    }
    EXPECT_NE(log.text().find("'../evil' is not usable as a file name"), std::string::npos);
    store->save_system_config_file();
    // The file reached through "../evil" still holds its 99, so the save did not write over it.
    EXPECT_EQ(read_file(outer.path() + "/evil.cfg").find("99") != std::string::npos, true);
    // Every regular file under outer, one path per line; only Bob's file, the system file and
    // evil.cfg may exist.
    std::string found = test_support::run_capture({"find", outer.path(), "-type", "f"},
                                                  test_support::environment_with({}), 5000);
    std::vector<std::string> files;
    for (size_t start = 0, end; (end = found.find('\n', start)) != std::string::npos;
         start = end + 1)
        files.push_back(found.substr(start, end - start));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{inner + "/char_configs/Bob.cfg", inner + "/mire_vale.cfg",
                                        outer.path() + "/evil.cfg"}));
    // The last login used the empty name, and the system file then carries no curr_config at all.
    EXPECT_EQ(read_file(inner + "/mire_vale.cfg").find("curr_config"), std::string::npos);
}

TEST_F(Store, UuidFromTheServer) {
    store->setup_default_config("");
    // An empty uuid is ignored: the "DFLT" uuid stays and nothing is saved.
    store->set_uuid("");
    EXPECT_EQ(std::string(store->get_uuid()).substr(0, 4), "DFLT");
    EXPECT_EQ(test_support::file_size(file("mire_vale.cfg")), -1); // not saved
    // A 40-character uuid is accepted but cut to its first 33 characters, and that is what gets
    // saved at once.
    store->set_uuid(std::string(40, 'z').c_str());
    EXPECT_EQ(std::string(store->get_uuid()), std::string(33, 'z'));
    EXPECT_NE(read_file(file("mire_vale.cfg")).find(std::string(33, 'z')), std::string::npos);
}

TEST_F(Store, WithoutACurrentConfiguration) {
    // With no configuration, get returns 0 and both font getters return "junk" instead of failing.
    EXPECT_EQ(store->get(setting::input_height), 0);
    EXPECT_EQ(store->get_font(), "junk");
    EXPECT_EQ(store->get_button_font(), "junk");
    store->set(setting::input_height, 100);
    store->apply_font();
    // Neither the set nor apply_font reached the interface.
    EXPECT_EQ(ui.take(), "");
}

TEST_F(Store, SettersAskTheInterfaceForWhatTheyChange) {
    store->setup_default_config("");
    // Logged in, so setters that show or hide parts of the status display can ask for them.
    ui.logged_in = true;
    // Drops the requests made by setup_default_config.
    ui.take();
    struct {
        setting s;
        int value;
        const char* calls;
    } cases[] = {
        {setting::keypad_walking, 1, "check29+"}, // same value: check marks are set anyway
        {setting::compact_mode, 1, "check33+ fonts"},
        {setting::cmd_separator, 0, "check27- due"},
        {setting::input_height, 60, ""},
        {setting::automap_docked, 0, "due"},
        {setting::hint_button_enable, 1, ""}, // unchanged
        {setting::hint_button_enable, 0, "check11- layout repaint due"},
        {setting::sky_bar, 0, "check15- sky- layout repaint due"},
        {setting::enemy_hpbar_enable, 0, "check18- switch2- display+ layout repaint due"},
        {setting::mw_scrollbar_enable, 0, "check30- scroll- repaint"},
        {setting::group_status_display, 0, "check19+ hidegroup layout repaint due"},
        {setting::group_status_display, 2, "check20+ layout repaint due"},
        // The group display draws its bars by this setting at every repaint.
        {setting::group_status_inverted_bars, 0, "check22- repaint"},
        {setting::current_layout, 0, "check7+ layout due"},
        {setting::current_theme, 40, "check46+ themes due"},
        {setting::current_background_theme, 33, "themes+bg due"}, // no radio item for 33
        {setting::theme_bg_setting, 4, "check59+ themes+bg due"},
        {setting::channel_window_enable, 1, "channel+ layout repaint due"},
        {setting::speak_game_text, 1, "check5+ speech+"},
        {setting::speak_game_text, 0, "check5- speech-"},
        {setting::reconnect_when_lost, 1, "check81+"},
        {setting::reconnect_when_lost, 0, "check81-"},
        {setting::split_view_while_held, 0, "check87- split-"},
        {setting::split_view_while_held, 1, "check87+ split+"},
        {setting::notify_when_away, 0, "check116-"},
        {setting::notify_when_away, 1, "check116+"},
    };
    // Each case runs on the state the previous cases left; the stored value must match even where
    // no menu item exists, as for background theme 33.
    for (const auto& c : cases) {
        store->set(c.s, c.value);
        EXPECT_EQ(ui.take(), c.calls) << (int)c.s << " = " << c.value;
        EXPECT_EQ(store->get(c.s), c.value);
    }

    ui.logged_in = false;
    // Logged out, the expected words hold no statusbar request, only the check mark, layout,
    // repaint and report.
    store->set(setting::status_bar, 0); // the status bar itself is only touched while playing
    EXPECT_EQ(ui.take(), "check14- layout repaint due");
}

TEST_F(Store, SystemAudioLoginAndReset) {
    store->setup_default_config("");
    ui.take();
    // Audio is already on, so asking for it again requests nothing.
    store->SetSystemAudio(1);
    EXPECT_EQ(ui.take(), "");
    store->SetSystemAudio(0);
    EXPECT_EQ(ui.take(), "due stop check34-");
    ui.audio_works = 0;
    store->SetSystemAudio(1);
    // start_audio returns 0, so the store stops audio again and removes the check mark, leaving
    // the setting off.
    EXPECT_EQ(ui.take(), "due start due stop check34- check34-");
    EXPECT_EQ(store->GetSystemAudio(), 0);

    fonts.applied.clear();
    // Logging in applies Bob's whole configuration: check marks first, then map size, panels,
    // layout, fonts, each asked once.
    store->login("Bob");
    std::string calls = ui.take();
    EXPECT_EQ(calls.substr(0, 28), "check51+ check36+ check57+ t") << calls;
    EXPECT_NE(calls.find("mapsize11 reapply layout due fonts panels"), std::string::npos) << calls;
    EXPECT_EQ(fonts.applied, "text Mono 8 8;button Sans 6 6;");

    store->set(setting::keypad_walking, 0);
    store->set(setting::input_height, 99);
    popup_geometry p;
    p.name = "kept";
    store->popup_store(p);
    ui.take();
    // Settings go back to their defaults, but popup records, like the "kept" one stored above,
    // stay.
    store->reset_to_defaults();
    EXPECT_EQ(store->get(setting::keypad_walking), 1);
    EXPECT_EQ(store->get(setting::input_height), 48);
    EXPECT_EQ(store->current()->popups.size(), 1u);
    EXPECT_EQ(ui.take().substr(0, 48), "check26- check28+ check27+ due check29+ check31-");
}

TEST_F(Store, PopupGeometry) {
    store->setup_default_config("");
    // An unknown window gets x and y of 48 and zero size, with nothing stored.
    popup_geometry none = store->popup_lookup("who");
    EXPECT_EQ(none.x, 48);
    EXPECT_EQ(none.y, 48);
    EXPECT_EQ(none.width, 0);
    popup_geometry g = none;
    g.x = 5;
    store->popup_store(g);
    g.y = 7;
    // A second store under the same name replaces the record instead of adding one.
    store->popup_store(g); // overwrites, does not add
    EXPECT_EQ(store->current()->popups.size(), 1u);
    EXPECT_EQ(store->popup_lookup("who").y, 7);
}

} // namespace

namespace {

// A window name longer than a record keeps finds its record again after a restart, and neither
// storing nor loading keeps more records than the cap (the newest stay).
TEST_F(Store, PopupRecordsFindLongNamesAndStayBounded) {
    make_bob(*store);
    const std::string long_name(400, 'w');
    // The lookup misses, so g starts from the unknown-window values before its geometry is set.
    popup_geometry g = store->popup_lookup(long_name.c_str());
    g.x = 123;
    g.width = 300;
    g.height = 200;
    store->popup_store(g);
    // Setting the uuid saves at once, so Bob's file with the long record is on disk before the
    // restart.
    store->set_uuid("0123456789abcdef0123456789abcdef"); // saves at once
    fresh();
    store->load_system_config_file();
    ASSERT_NE(store->current(), nullptr);
    // The loaded record keeps only max_name characters of the name, yet a lookup with the full
    // 400-character name still finds it.
    const popup_geometry back = store->popup_lookup(long_name.c_str());
    EXPECT_EQ(back.x, 123);
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.name.size(), (size_t)popup_geometry::max_name);
    // Storing the found record under its shortened name matches the existing one, so no record is
    // added.
    store->popup_store(back); // found again: no second record
    const size_t records = store->current()->popups.size();

    // Far more new names than the cap: storing keeps at most max_records, with the newest first,
    // so "n299" leads.
    for (int i = 0; i < 300; i++) {
        popup_geometry p;
        p.name = "n" + std::to_string(i);
        store->popup_store(p);
    }
    EXPECT_EQ(records, 2u); // "who" and the long name
    EXPECT_EQ(store->current()->popups.size(), (size_t)popup_geometry::max_records);
    EXPECT_EQ(store->current()->popups.front().name, "n299");

    std::string list;
    for (int i = 0; i < 300; i++)
        list +=
            "<single_popup_window><name>f" + std::to_string(i) + "</name></single_popup_window>";
    // Three hundred records in a file are cut to the same cap while loading.
    write_file(file("char_configs/Eve.cfg"), "<single_config><name>Eve</name><popup_window_list>" +
                                                 list + "</popup_window_list></single_config>");
    const char_cfg* eve = store->get_or_load("Eve");
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(eve->popups.size(), (size_t)popup_geometry::max_records);
}

// A file's channel modes are a server's names and a player's words: what is not a mode or not a
// name is skipped, a channel's first entry stands, speak needs none, and the list has a cap.
TEST_F(Store, ChannelSpeechListIsCheckedAndCappedWhenLoaded) {
    ASSERT_EQ(mkdir(file("char_configs").c_str(), 0700), 0);
    auto entry = [](const std::string& name, const std::string& mode) {
        return "<single_channel_speech><name>" + name + "</name><mode>" + mode +
               "</mode></single_channel_speech>";
    };
    // In order: a mode in capitals, a second entry for the same channel in other case, a valid
    // entry, an unknown mode, three names the rules refuse, an entry asking for speak, one with no
    // mode, and an unknown element. Then max_entries more valid entries follow.
    std::string list =
        entry("ooc", "SILENT") + entry("OOC", "interrupt") + entry("tell", "interrupt") +
        entry("gossip", "shout") + entry("(all)", "silent") + entry("two words", "silent") +
        entry(std::string(channel_speech::max_name + 1, 'x'), "silent") + entry("chat", "speak") +
        "<single_channel_speech><name>auction</name>" + "</single_channel_speech><other>1</other>";
    for (size_t i = 0; i < channel_speech::max_entries; i++)
        list += entry("c" + std::to_string(i), "silent");
    write_file(file("char_configs/Eve.cfg"), "<single_config><name>Eve</name>"
                                             "<channel_speech_list>" +
                                                 list +
                                                 "</channel_speech_list><keypad_walking>0"
                                                 "</keypad_walking></single_config>");
    const char_cfg* eve = store->get_or_load("Eve");
    ASSERT_NE(eve, nullptr);
    // The list is followed by a setting, and reading it shows that parsing went on past the
    // skipped entries.
    EXPECT_EQ((*eve)[setting::keypad_walking], 0); // what follows the list is read
    const std::vector<channel_speech>& modes = eve->channel_modes;
    // Only "ooc" and "tell" survive from the first group, so the c entries fill the remaining
    // slots: c0 through c(max_entries - 3), and the rest are dropped.
    ASSERT_EQ(modes.size(), channel_speech::max_entries);
    EXPECT_EQ(modes[0].name, "ooc");
    EXPECT_EQ(modes[0].mode, channel_speech_mode::silent);
    EXPECT_EQ(modes[1].name, "tell");
    EXPECT_EQ(modes[1].mode, channel_speech_mode::interrupt);
    EXPECT_EQ(modes[2].name, "c0");
    EXPECT_EQ(modes.back().name, "c" + std::to_string(channel_speech::max_entries - 3));
}

TEST(ChannelSpeech, NamesModesAndLookups) {
    struct name_case {
        std::string name;
        bool valid;
    } names[] = {
        {"chat", true},
        {"[ooc]", true},
        {std::string(channel_speech::max_name, 'n'), true},
        {"", false},
        {"two words", false},
        {"tab\tname", false},
        {"(ALL)", false},
        {std::string(channel_speech::max_name + 1, 'n'), false},
        {"caf\xe9", false},
    };
    // Valid names are non-empty and at most max_name bytes, with no space or tab; "(ALL)" is
    // refused in any case, and so is a name with a byte above 0x7F.
    for (const name_case& c : names)
        EXPECT_EQ(valid_channel_speech_name(c.name), c.valid) << c.name;

    std::vector<channel_speech> list;
    EXPECT_TRUE(set_channel_speech(list, "Chat", channel_speech_mode::silent));
    EXPECT_TRUE(set_channel_speech(list, "tell", channel_speech_mode::interrupt));
    // Lookup ignores case, and a channel with no entry reads as speak.
    EXPECT_EQ(find_channel_speech(list, "chat"), channel_speech_mode::silent); // case folded
    EXPECT_EQ(find_channel_speech(list, "ooc"), channel_speech_mode::speak);
    // An existing entry is replaced in place and takes the new spelling, so the list still holds
    // two entries and the first is now "CHAT".
    EXPECT_TRUE(set_channel_speech(list, "CHAT", channel_speech_mode::interrupt));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "CHAT");
    // Setting speak removes the entry, since speak is what a missing entry already means.
    EXPECT_TRUE(set_channel_speech(list, "chat", channel_speech_mode::speak)); // removed
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(set_channel_speech(list, "(all)", channel_speech_mode::silent));

    // A channel the window knows by its first 39 bytes is found by them.
    const std::string long_name(channel_speech::max_name, 'L');
    EXPECT_TRUE(set_channel_speech(list, long_name, channel_speech_mode::silent));
    // The extra bytes beyond max_name are ignored, so the longer name finds the stored entry.
    EXPECT_EQ(find_channel_speech(list, long_name + "more"), channel_speech_mode::silent);

    while (list.size() < channel_speech::max_entries)
        ASSERT_TRUE(set_channel_speech(list, "c" + std::to_string(list.size()),
                                       channel_speech_mode::silent));
    // At the cap, a new channel is refused but a change to an existing one is still accepted.
    EXPECT_FALSE(set_channel_speech(list, "onemore", channel_speech_mode::silent));
    EXPECT_TRUE(set_channel_speech(list, "tell", channel_speech_mode::silent)); // a change fits

    channel_speech_mode mode = channel_speech_mode::speak;
    // Mode words are read without regard to case.
    EXPECT_TRUE(parse_channel_speech_mode("Interrupt", &mode));
    EXPECT_EQ(mode, channel_speech_mode::interrupt);
    // An unknown word returns false.
    EXPECT_FALSE(parse_channel_speech_mode("loud", &mode));
    EXPECT_STREQ(channel_speech_mode_name(channel_speech_mode::silent), "silent");
}

} // namespace
