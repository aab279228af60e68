// Tests of the input line's command histories: storing, browsing, set switching and the listing.
#include "text/command_history.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The stored commands of set k, newest first (e[2] onwards, up to the first absent slot).
std::vector<std::string> stored(const command_history& h, int k) {
    std::vector<std::string> commands;
    // Slots below history_newest_slot hold the empty line and the typed line, so stored commands
    // start at history_newest_slot.
    for (int i = history_newest_slot; i < history_slots; i++) {
        const std::string* e = h.entry(k, i);
        // A null entry marks an unused slot; the walk stops there because commands fill the slots
        // from the newest down without gaps.
        if (!e)
            break;
        commands.push_back(*e);
    }
    return commands;
}

// A history whose active set is set 2, empty, holding the given commands (oldest first).
command_history logged_in_with(const std::vector<std::string>& commands) {
    command_history h;
    // Selecting the set first makes set 2 active with its position at 1 before anything is stored.
    h.select_history_set(history_set_logged_in);
    for (const std::string& c : commands)
        h.history_store(c);
    return h;
}

std::string numbered(int i) {
    return "cmd" + std::to_string(i);
}

} // namespace

TEST(CommandHistory, StartsWithConnectInSetZeroAndEveryPositionAtOne) {
    command_history h;
    EXPECT_EQ(h.active_set(), history_set_disconnected);
    EXPECT_EQ(h.position(), 1);
    EXPECT_EQ(h.hidden_mode(), 0);
    EXPECT_EQ(h.is_visible_mode(), 1);
    for (int k = 0; k < history_set_count; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(h.saved_position(k), 1);
        // Slot 0 and history_typed_slot exist as empty strings in every set from the start, while
        // the oldest slot stays absent until commands fill it.
        ASSERT_NE(h.entry(k, 0), nullptr);
        EXPECT_EQ(*h.entry(k, 0), "");
        ASSERT_NE(h.entry(k, history_typed_slot), nullptr);
        EXPECT_EQ(*h.entry(k, history_typed_slot), "");
        EXPECT_EQ(h.entry(k, history_slots - 1), nullptr);
    }
    // Set 0 starts with "connect"; the other sets start with no commands.
    EXPECT_EQ(stored(h, history_set_disconnected), std::vector<std::string>{"connect"});
    EXPECT_TRUE(stored(h, history_set_connected).empty());
    EXPECT_TRUE(stored(h, history_set_logged_in).empty());

    // Before the first connection Up offers "connect".
    EXPECT_EQ(h.history_up(""), std::optional<std::string>("connect"));
}

TEST(CommandHistory, OutOfRangeLookupsAreAbsent) {
    command_history h;
    // One index below and one past each range, for the set and for the slot.
    const int cases[][2] = {{-1, 0}, {history_set_count, 0}, {0, -1}, {0, history_slots}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1]);
        EXPECT_EQ(h.entry(c[0], c[1]), nullptr);
    }
    // An out-of-range set reports position 0, not the starting position 1.
    EXPECT_EQ(h.saved_position(-1), 0);
    EXPECT_EQ(h.saved_position(history_set_count), 0);
}

TEST(CommandHistory, StoreKeepsNewestFirstAndSkipsOnlyARepeatOfTheNewest) {
    struct store_case {
        std::vector<std::string> submitted;
        std::vector<std::string> expected; // newest first
    };
    // Only a repeat of the newest command is skipped; the fourth case stores "look" again because
    // "north" came between.
    const store_case cases[] = {
        {{"look"}, {"look"}},
        {{"look", "look"}, {"look"}},
        {{"north", "look", "look", "look"}, {"look", "north"}},
        {{"look", "north", "look"}, {"look", "north", "look"}},
        // Same characters in another case, or a longer text starting the same, is another command.
        {{"look", "Look", "look "}, {"look ", "Look", "look"}},
        {{"say a", "say ab", "say a"}, {"say a", "say ab", "say a"}},
    };
    for (const store_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.submitted));
        command_history h = logged_in_with(c.submitted);
        // The comparison is exact, so a change of case or a trailing space makes a new entry.
        EXPECT_EQ(stored(h, history_set_logged_in), c.expected);
        // The other sets are untouched.
        EXPECT_EQ(stored(h, history_set_disconnected), std::vector<std::string>{"connect"});
        EXPECT_TRUE(stored(h, history_set_connected).empty());
    }
}

TEST(CommandHistory, StoreInSetZeroGoesAboveConnect) {
    command_history h;
    // "connect" is already the newest in set 0, so storing it again changes nothing.
    h.history_store("connect");
    EXPECT_EQ(stored(h, 0), std::vector<std::string>{"connect"});
    h.history_store("help");
    EXPECT_EQ(stored(h, 0), (std::vector<std::string>{"help", "connect"}));
}

TEST(CommandHistory, AFullSetDropsTheOldest) {
    std::vector<std::string> submitted;
    // capacity + 2 commands, cmd0 to cmd(capacity + 1), so the two oldest must drop out.
    for (int i = 0; i < history_capacity + 2; i++)
        submitted.push_back(numbered(i));
    command_history h = logged_in_with(submitted);

    const std::vector<std::string> kept = stored(h, history_set_logged_in);
    ASSERT_EQ(kept.size(), static_cast<size_t>(history_capacity));
    // The newest, cmd(capacity + 1), comes first.
    EXPECT_EQ(kept.front(), numbered(history_capacity + 1));
    // cmd0 and cmd1 fell out; cmd2 is the oldest in the last slot.
    EXPECT_EQ(kept.back(), numbered(2));
    // The oldest kept command sits in the last slot, history_slots - 1.
    ASSERT_NE(h.entry(history_set_logged_in, history_slots - 1), nullptr);
    EXPECT_EQ(*h.entry(history_set_logged_in, history_slots - 1), numbered(2));
}

TEST(CommandHistory, StoreRestartsBrowsingAtAnEmptyTypedLine) {
    command_history h = logged_in_with({"a", "b"});
    // Up from the typed line saves its text in history_typed_slot and shows the newest command.
    // Each further Up moves the position on by one, here 1 to 2 to 3.
    EXPECT_EQ(h.history_up("half typed"), std::optional<std::string>("b"));
    EXPECT_EQ(h.history_up("b"), std::optional<std::string>("a"));
    EXPECT_EQ(h.position(), 3);
    ASSERT_NE(h.entry(history_set_logged_in, history_typed_slot), nullptr);
    EXPECT_EQ(*h.entry(history_set_logged_in, history_typed_slot), "half typed");

    // Resubmitting the newest stores nothing new but still restarts browsing.
    h.history_store("b");
    // Storing resets the position to 1 and empties the saved typed text, even when the repeat
    // stored nothing.
    EXPECT_EQ(h.position(), 1);
    EXPECT_EQ(*h.entry(history_set_logged_in, history_typed_slot), "");
    EXPECT_EQ(stored(h, history_set_logged_in), (std::vector<std::string>{"b", "a"}));
    // Up shows the command submitted last.
    EXPECT_EQ(h.history_up(""), std::optional<std::string>("b"));
}

TEST(CommandHistory, HiddenModeStoresNothing) {
    command_history h = logged_in_with({"look"});
    EXPECT_EQ(h.history_up("x"), std::optional<std::string>("look"));

    h.set_hidden_mode();
    EXPECT_EQ(h.hidden_mode(), 1);
    EXPECT_EQ(h.is_visible_mode(), 0);
    // While hidden, history_store changes neither the commands nor the browse state.
    h.history_store("secret password");
    EXPECT_EQ(stored(h, history_set_logged_in), std::vector<std::string>{"look"});
    // Nothing about the browse state changes either.
    EXPECT_EQ(h.position(), 2);
    EXPECT_EQ(*h.entry(history_set_logged_in, history_typed_slot), "x");

    h.set_normal_mode();
    EXPECT_EQ(h.is_visible_mode(), 1);
    h.history_store("north");
    EXPECT_EQ(stored(h, history_set_logged_in), (std::vector<std::string>{"north", "look"}));
}

// One browsing step: the key, the control's text before it, and the text to show after it
// (nullopt: the control stays as it is), and the position afterwards.
struct browse_step {
    // up picks history_up, otherwise history_down, with current passed as the control's text.
    bool up;
    std::string current;
    std::optional<std::string> shown;
    int position;
};

void run_steps(command_history& h, const std::vector<browse_step>& steps) {
    for (size_t i = 0; i < steps.size(); i++) {
        const browse_step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << (s.up ? " up" : " down"));
        const std::optional<std::string> shown =
            s.up ? h.history_up(s.current) : h.history_down(s.current);
        EXPECT_EQ(shown, s.shown);
        EXPECT_EQ(h.position(), s.position);
    }
}

TEST(CommandHistory, BrowsingUpAndDownWalksTheStoredCommands) {
    // Position 0 is the empty line, 1 the typed line, and 2 and up the stored commands from newest
    // to oldest. Up at the oldest returns nullopt and stays put.
    command_history h = logged_in_with({"a", "b", "c"});
    run_steps(h, {
                     {true, "typing", "c", 2},
                     {true, "c", "b", 3},
                     {true, "b", "a", 4},
                     {true, "a", std::nullopt, 4}, // nothing older
                     {false, "a", "b", 3},
                     {false, "b", "c", 2},
                     {false, "c", "typing", 1}, // the line being typed comes back
                     {false, "typing", "", 0},  // and is kept while e[0] shows
                     {true, "", "typing", 1},
                     {true, "typing", "c", 2},
                 });
}

TEST(CommandHistory, DownFromTheTypedLineKeepsItForUp) {
    command_history h; // even without stored commands
    // Set 1 starts with no commands, so Up from the typed line has nowhere to go.
    h.select_history_set(history_set_connected);
    run_steps(h, {
                     {true, "abc", std::nullopt, 1}, // nothing stored to go up to
                     {false, "abc", "", 0},
                     {true, "", "abc", 1},
                 });
}

TEST(CommandHistory, DownOnTheEmptySlotEmptiesTheLine) {
    command_history h = logged_in_with({"a"});
    // Down from the typed line saves "typed" and shows the empty line. Further Downs stay at 0 and
    // show "" without saving what the control held, so Up brings back "typed", not "again".
    run_steps(h, {
                     {false, "typed", "", 0},
                     {false, "", "", 0},
                     {false, "again", "", 0}, // emptied without being kept
                     {true, "", "typed", 1},
                     {true, "typed", "a", 2},
                 });
    // Submitting a line restarts browsing.
    h.history_store("b");
    EXPECT_EQ(h.position(), 1);
    EXPECT_EQ(h.history_up(""), std::optional<std::string>("b"));
}

TEST(CommandHistory, UpStopsAtTheOldestSlotOfAFullSet) {
    std::vector<std::string> submitted;
    for (int i = 0; i < history_capacity; i++)
        submitted.push_back(numbered(i));
    command_history h = logged_in_with(submitted);
    std::string shown;
    // Walks from the newest, cmd(capacity - 1), to the oldest, cmd0, passing each shown text back
    // as the control's text.
    for (int i = history_capacity - 1; i >= 0; i--) {
        const std::optional<std::string> next = h.history_up(shown);
        ASSERT_TRUE(next.has_value()) << i;
        EXPECT_EQ(*next, numbered(i));
        shown = *next;
    }
    // A full set ends at slot history_slots - 1. Up there returns nullopt and leaves the position
    // unchanged.
    EXPECT_EQ(h.position(), history_slots - 1);
    EXPECT_EQ(h.history_up(shown), std::nullopt);
    EXPECT_EQ(h.position(), history_slots - 1);
    // Down from the oldest shows the next newer command, cmd1.
    EXPECT_EQ(h.history_down(shown), std::optional<std::string>(numbered(1)));
}

TEST(CommandHistory, SelectingASetSavesAndRestoresItsPosition) {
    command_history h;
    h.history_up("");
    EXPECT_EQ(h.position(), 2);

    // Switching saves the position of the set being left and restores the entering set's own,
    // which is 1 for a set not browsed yet.
    h.select_history_set(history_set_connected);
    EXPECT_EQ(h.active_set(), history_set_connected);
    EXPECT_EQ(h.saved_position(history_set_disconnected), 2);
    EXPECT_EQ(h.position(), 1);
    h.history_store("name");
    h.history_store("pass");
    h.history_up("");
    // Up moves the position 1 to 2 to 3, showing "pass" and then "name".
    h.history_up("pass");
    EXPECT_EQ(h.position(), 3);

    h.select_history_set(history_set_logged_in);
    EXPECT_EQ(h.saved_position(history_set_connected), 3);
    EXPECT_EQ(h.position(), 1);
    EXPECT_EQ(h.history_up(""), std::nullopt); // set 2 is still empty

    // Back to set 1: the browse position and its commands are where they were.
    h.select_history_set(history_set_connected);
    EXPECT_EQ(h.position(), 3);
    // From position 3, on "name", Down shows the newer "pass".
    EXPECT_EQ(h.history_down("name"), std::optional<std::string>("pass"));

    // Back to set 0 after the connection closed.
    h.select_history_set(history_set_disconnected);
    EXPECT_EQ(h.position(), 2);
    // Down from position 2 reaches the typed line, which the first Up saved as "".
    EXPECT_EQ(h.history_down("connect"), std::optional<std::string>(""));
    EXPECT_EQ(stored(h, history_set_disconnected), std::vector<std::string>{"connect"});
    EXPECT_EQ(stored(h, history_set_connected), (std::vector<std::string>{"pass", "name"}));

    // Selecting the active set changes nothing.
    EXPECT_EQ(h.position(), 1);
    h.select_history_set(history_set_disconnected);
    EXPECT_EQ(h.position(), 1);
}

TEST(CommandHistory, SelectingAMissingSetIsIgnoredAndLogged) {
    for (int k : {-1, history_set_count}) {
        SCOPED_TRACE(k);
        command_history h;
        h.history_up("");
        log_capture log(2);
        // An unknown set is ignored: the active set and its position stay, and a level-2 warning
        // is logged.
        h.select_history_set(k);
        EXPECT_EQ(h.active_set(), history_set_disconnected);
        EXPECT_EQ(h.position(), 2);
        EXPECT_NE(log.text().find("select_history_set() - no history set"), std::string::npos);
    }
}

TEST(CommandHistory, ListingShowsUpToNineteenNewestOldestFirst) {
    struct listing_case {
        int commands; // stored in set 2 as cmd0 .. cmd<commands - 1>
        std::string text;
    };
    // A header, then one line per command from oldest to newest, numbered down to 1; a one-digit
    // number is padded to two columns with a space.
    const listing_case cases[] = {
        {0, "\nRecent Command History:\n"},
        {1, "\nRecent Command History:\n 1 - cmd0\n"},
        {3, "\nRecent Command History:\n 3 - cmd0\n 2 - cmd1\n 1 - cmd2\n"},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.commands);
        std::vector<std::string> submitted;
        for (int i = 0; i < c.commands; i++)
            submitted.push_back(numbered(i));
        const command_history h = logged_in_with(submitted);
        EXPECT_EQ(h.history_listing_text(), c.text);
    }

    // With more than nineteen stored only the newest nineteen are listed, two-digit numbers in
    // full.
    std::vector<std::string> submitted;
    // With 25 stored, cmd0 to cmd24, the newest 19 are kept: cmd6 is numbered 19 and cmd24 is
    // numbered 1.
    for (int i = 0; i < 25; i++)
        submitted.push_back(numbered(i));
    const command_history h = logged_in_with(submitted);
    const std::vector<history_listing_entry> listing = h.history_listing();
    ASSERT_EQ(listing.size(), static_cast<size_t>(history_listing_size));
    for (size_t i = 0; i < listing.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listing[i].number, history_listing_size - static_cast<int>(i));
        EXPECT_EQ(listing[i].text, numbered(25 - history_listing_size + static_cast<int>(i)));
    }
    const std::string text = h.history_listing_text();
    // rfind at position 0 checks that the text starts with this prefix.
    EXPECT_EQ(text.rfind("\nRecent Command History:\n19 - cmd6\n18 - cmd7", 0), 0u);
    EXPECT_NE(text.find("\n10 - cmd15\n 9 - cmd16"), std::string::npos);
    // 12 is the length of "\n 1 - cmd24\n", the last line.
    EXPECT_EQ(text.substr(text.size() - 12), "\n 1 - cmd24\n");
}

TEST(CommandHistory, ListingIsOfTheActiveSet) {
    command_history h;
    // A fresh history lists set 0, which holds "connect".
    EXPECT_EQ(h.history_listing_text(), "\nRecent Command History:\n 1 - connect\n");
    h.select_history_set(history_set_connected);
    EXPECT_EQ(h.history_listing_text(), "\nRecent Command History:\n");
}
