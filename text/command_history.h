// The input line's command histories: three sets of remembered commands and the browse position.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// Slots of one history set: e[0] is the always-empty slot below the typed line, e[1] keeps the
// line being typed while the player browses, e[2] is the newest stored command and the last slot
// the oldest.
constexpr int history_slots = 100;
// Commands one set remembers: every slot but e[0] and e[1].
constexpr int history_capacity = history_slots - 2;
// The slot of the line being typed, and of the newest stored command.
constexpr int history_typed_slot = 1;
constexpr int history_newest_slot = 2;
// Sets: 0 while disconnected, 1 between connect and login, 2 after login.
constexpr int history_set_count = 3;
constexpr int history_set_disconnected = 0;
constexpr int history_set_connected = 1;
constexpr int history_set_logged_in = 2;
// The "//history" listing shows at most this many of the newest commands.
constexpr int history_listing_size = 19;

// One set: slots that are absent hold no value.
struct history_set {
    std::array<std::optional<std::string>, history_slots> e;
};

// A line of the "//history" listing: its number (1 = newest) and the command.
struct history_listing_entry {
    int number = 0;
    std::string text;
};

// The histories of one input line. The widget owns one: it passes the control's text in and shows
// the text handed back; keys, caret and styles stay with the widget.
class command_history {
  public:
    // Set 0 offers "connect" before the first connection; every position starts at 1.
    command_history();

    // Saves the browse position into the old set's entry of saved_positions and loads it from the
    // new set's entry. A k outside 0 .. history_set_count - 1 is ignored (logged).
    void select_history_set(int k);

    // Remembers a submitted line in the active set: nothing in hidden mode, no second copy when
    // it equals the newest command, else the oldest is dropped and the rest move down by one.
    // Browsing restarts at the typed line, which becomes empty.
    void history_store(const std::string& text);

    // Up with the caret at the end: current_text is the control's text. Returns the text to show,
    // or nothing when the control stays as it is.
    std::optional<std::string> history_up(const std::string& current_text);
    // Down with the caret at the end, the same way. Down from the typed line keeps it in e[1] and
    // shows the empty e[0]; Up brings it back. Down on e[0] empties the line.
    std::optional<std::string> history_down(const std::string& current_text);

    // The stored commands of the active set for "//history": up to history_listing_size of the
    // newest, the oldest of them first, the newest last with number 1.
    std::vector<history_listing_entry> history_listing() const;
    // The listing as printed after the client-message banner: "\nRecent Command History:", one
    // "\n%2d - command" line per entry, then "\n".
    std::string history_listing_text() const;

    // Password entry: lines are not stored while hidden_mode is set.
    void set_hidden_mode() { hidden_mode_ = 1; }
    void set_normal_mode() { hidden_mode_ = 0; }
    int is_visible_mode() const { return hidden_mode_ == 0; }
    int hidden_mode() const { return hidden_mode_; }

    int position() const { return position_; }
    int active_set() const { return active_set_; }
    // The saved browse position of set k (0 outside the sets).
    int saved_position(int k) const;
    // Slot index of set k, or null when it is absent or out of range.
    const std::string* entry(int k, int index) const;

  private:
    // Slot index of the active set, or null when it is absent or out of range.
    std::optional<std::string>* slot(int index);

    std::array<history_set, history_set_count> histories_;
    std::array<int, history_set_count> saved_positions_;
    int position_ = history_typed_slot;
    int active_set_ = history_set_disconnected;
    int hidden_mode_ = 0;
};
