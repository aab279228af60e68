// The status panels in words: the numbers as the models hold them, the conditions by name.
#include "panels/status/status_words.h"

#include "util/client_text.h"

#include <cctype>

namespace {

// The condition icons in the bar's order.
const char* const condition_words[status_bar_model::condition_count] = {
    "not wielding anything", "asleep", "spell burning hands", "spell shocking grasp",
    "spell sickening touch"};

// Appends "label value of maximum" after a comma when earlier parts exist; for example, health 142
// and 150 on an empty string give "health 142 of 150". Every part stays lower case, because
// capitalised raises only the sentence's first letter.
void add_vital(std::string& out, const char* label, int value, int maximum) {
    if (!out.empty())
        out += ", ";
    out += label;
    out += ' ';
    out += std::to_string(value);
    out += " of ";
    out += std::to_string(maximum);
}

void add_part(std::string& out, const std::string& part) {
    if (!out.empty())
        out += ", ";
    out += part;
}

// True for an empty string or one made only of spaces; tabs and other whitespace count as text.
bool blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

std::string capitalised(std::string text) {
    if (!text.empty())
        text[0] = (char)toupper((unsigned char)text[0]);
    return text;
}

} // namespace

// The parts always come in the same order: the vitals, then the enemy, then experience.
std::string status_display_words(const status_display_model& d) {
    std::string out;
    if (d.vitals_received()) {
        add_vital(out, "health", d.hp(), d.hp_max());
        add_vital(out, "mana", d.mana(), d.mana_max());
        add_vital(out, "movement", d.move(), d.move_max());
    } else {
        add_part(out, "no health figures yet");
    }

    // A negative percent, as the model holds before any "enemyhp", means no enemy.
    if (d.enemy_percent() < 0) {
        add_part(out, "no enemy");
    } else {
        // The name is converted before the blank test, so a name of only spaces reads as
        // "unnamed".
        std::string name = latin1_to_utf8(d.enemy_name());
        add_part(out, "enemy " + (blank(name) ? std::string("unnamed") : name) + " " +
                          std::to_string(d.enemy_percent()) + " percent");
    }

    // The values are per mille, the largest first; the bar's label shows the first in percent.
    const int experience = d.experience()[0] / 10;
    // Integer division truncates: 645 per mille gives 64 percent, and 1000 or more gives
    // "experience full". A negative value reads as 0.
    if (experience >= 100)
        add_part(out, "experience full");
    else
        add_part(out, "experience " + std::to_string(experience < 0 ? 0 : experience) + " percent");
    return capitalised(out);
}

std::string status_bar_words(const status_bar_model& bar) {
    std::string out;
    int conditions = 0;
    // Each set condition is added in the bar's order, and the count tells whether to say "no
    // conditions" instead.
    for (int i = 0; i < status_bar_model::condition_count; i++) {
        if (bar.condition(i)) {
            add_part(out, condition_words[i]);
            conditions++;
        }
    }
    if (conditions == 0)
        add_part(out, "no conditions");

    // The average is read only once at least one sample has been counted.
    if (bar.ping_count() > 0)
        add_part(out, "ping " + std::to_string(bar.ping_average()) + " milliseconds");
    else
        add_part(out, "no ping yet");

    const std::string time = latin1_to_utf8(bar.time_text());
    if (blank(time))
        add_part(out, "no game time yet");
    else
        add_part(out, "game time " + time);

    // An unset following callback says nothing; only one that returns false adds "scrolling
    // locked".
    if (bar.main_text.following && !bar.main_text.following())
        add_part(out, "scrolling locked");
    return capitalised(out);
}
