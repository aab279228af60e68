// The automap in words, read from the exit bits the compass draws from.
#include "panels/automap/automap_words.h"

#include "util/client_text.h"

namespace {

struct exit_word {
    int bit;
    const char* word;
};
// Clockwise from north, then up and down: the order a player reads a compass in.
constexpr exit_word exit_words[] = {
    {1, "north"},      {2, "northeast"}, {4, "east"},        {8, "southeast"}, {16, "south"},
    {32, "southwest"}, {64, "west"},     {128, "northwest"}, {256, "up"},      {512, "down"},
};

} // namespace

std::string room_words(const automap_model& map) {
    std::string out;
    const std::string area = latin1_to_utf8(map.area_name());
    if (area.find_first_not_of(' ') == std::string::npos)
        out = "Unknown area";
    else
        out = area;

    int count = 0;
    for (const exit_word& e : exit_words)
        count += (map.exit_mask() & e.bit) != 0;
    if (count == 0) {
        out += ", no exits";
    } else {
        out += count == 1 ? ", exit " : ", exits ";
        int said = 0;
        for (const exit_word& e : exit_words) {
            if (!(map.exit_mask() & e.bit))
                continue;
            if (said > 0)
                out += said == count - 1 ? " and " : ", ";
            out += e.word;
            said++;
        }
    }
    out += map.in_combat() ? ", in combat" : ", not in combat";
    return out;
}
