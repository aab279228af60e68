// The input line's command histories: storing, browsing up and down, set switching and the listing.
#include "text/command_history.h"

#include "util/debug_log.h"

#include <cstdio>
#include <utility>

namespace {

// Guards every use of a set index from outside before histories_ or saved_positions_ is indexed.
bool valid_set(int k) {
    return k >= 0 && k < history_set_count;
}

bool valid_slot(int index) {
    return index >= 0 && index < history_slots;
}

// "\n%2d - " with a listing number below 100 and its terminator.
constexpr int listing_prefix_size = 16;

} // namespace

// Only e[0] and e[1] of each set get a value. Every other slot stays absent until history_store
// fills it, and browsing and the listing stop at absent slots.
command_history::command_history() {
    for (history_set& set : histories_) {
        set.e[0] = std::string();
        set.e[history_typed_slot] = std::string();
    }
    // With "connect" in set 0's newest slot, the first Up before any connection offers it.
    histories_[history_set_disconnected].e[history_newest_slot] = std::string("connect");
    saved_positions_.fill(history_typed_slot);
}

std::optional<std::string>* command_history::slot(int index) {
    if (!valid_slot(index))
        return nullptr;
    return &histories_[active_set_].e[index];
}

const std::string* command_history::entry(int k, int index) const {
    if (!valid_set(k) || !valid_slot(index))
        return nullptr;
    const std::optional<std::string>& s = histories_[k].e[index];
    return s ? &*s : nullptr;
}

int command_history::saved_position(int k) const {
    return valid_set(k) ? saved_positions_[k] : 0;
}

void command_history::select_history_set(int k) {
    if (!valid_set(k)) {
        vorn_log_if(log_warnings, "select_history_set() - no history set %d.\n", k);
        return;
    }
    // The old set's position must be saved before active_set_ changes, or it would be written into
    // the new set's entry.
    saved_positions_[active_set_] = position_;
    position_ = saved_positions_[k];
    active_set_ = k;
}

void command_history::history_store(const std::string& text) {
    if (hidden_mode_)
        return;
    auto& e = histories_[active_set_].e;
    // Only a repeat of the newest command is skipped. With "look" newest, storing "look" moves
    // nothing, but browsing still restarts below.
    if (!(e[history_newest_slot] && *e[history_newest_slot] == text)) {
        // Dropping the oldest and moving the rest down by one slot.
        for (int i = history_slots - 1; i > history_newest_slot; i--)
            e[i] = std::move(e[i - 1]);
        e[history_newest_slot] = text;
    }
    position_ = history_typed_slot;
    if (!e[history_typed_slot]) {
        vorn_log_if(log_warnings, "Error in history_store(), entry 1 null?\n");
        return;
    }
    e[history_typed_slot]->clear();
}

std::optional<std::string> command_history::history_up(const std::string& current_text) {
    // The oldest slot has nothing above it.
    if (position_ > history_slots - 2)
        return std::nullopt;
    std::optional<std::string>* here = slot(position_);
    std::optional<std::string>* above = slot(position_ + 1);
    // Stops at the first absent slot, so Up never passes the oldest stored command. With only e[2]
    // and e[3] filled, Up stops at position 3.
    if (!here || !*here || !above || !*above)
        return std::nullopt;
    // An absent e[1] already stopped above, so the typed line always has its slot here.
    if (position_ == history_typed_slot)
        **here = current_text;
    position_++;
    return **above;
}

std::optional<std::string> command_history::history_down(const std::string& current_text) {
    // At e[0] the line is emptied, not left as it is.
    if (position_ < 1)
        return std::string();
    std::optional<std::string>* here = slot(position_);
    if (!here || !*here)
        return std::nullopt;
    if (position_ == history_typed_slot)
        **here = current_text;
    position_--;
    std::optional<std::string>* below = slot(position_);
    if (below && *below)
        return **below;
    return std::nullopt;
}

std::vector<history_listing_entry> command_history::history_listing() const {
    std::vector<history_listing_entry> listing;
    // Numbers run from 19 down to 1 and read slot n + 1, so number 1 is e[2]. Absent slots are
    // skipped, so three stored commands list as 3, 2, 1.
    for (int n = history_listing_size; n >= 1; n--) {
        const std::string* command = entry(active_set_, n + 1);
        if (command)
            listing.push_back(history_listing_entry{n, *command});
    }
    return listing;
}

std::string command_history::history_listing_text() const {
    std::string text = "\nRecent Command History:";
    for (const history_listing_entry& line : history_listing()) {
        char prefix[listing_prefix_size];
        // Listing numbers stop at 19, so the prefix needs at most 7 of the 16 bytes.
        std::snprintf(prefix, sizeof prefix, "\n%2d - ", line.number);
        text += prefix;
        text += line.text;
    }
    text += "\n";
    return text;
}
