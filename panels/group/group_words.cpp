// The group display in words: the percent of each bar is the share of the bar it fills, so the
// words say what the picture shows whatever numbers the server sent.
#include "panels/group/group_words.h"

#include "util/client_text.h"

namespace {

void add_bar(std::string& out, const char* label, int value, int maximum) {
    out += label;
    out += ' ';
    out += std::to_string(member_bar_fill(value, maximum, 100));
    out += " percent";
}

} // namespace

std::string group_words(const group_model& group) {
    if (!group.has_members())
        return "No group";
    std::string out;
    for (const member_status& m : group.members()) {
        if (!out.empty())
            out += "; ";
        const std::string name = latin1_to_utf8(m.name);
        out += name.find_first_not_of(' ') == std::string::npos ? "Unnamed member" : name;
        out += ": ";
        add_bar(out, "health", m.hp, m.max_hp);
        if (m.kind == member_plain)
            add_bar(out += ", ", "mana", m.mana, m.max_mana);
        add_bar(out += ", ", "movement", m.move, m.max_move);
    }
    return out;
}
