// The sky view in words, from the same minute boundaries and flags the picture is drawn from.
#include "panels/sky/sky_words.h"

namespace {

const char* part_of_day(int minute) {
    if (minute >= sky_model::day_minute && minute < sky_model::dusk_minute)
        return "Day";
    if (minute >= sky_model::dawn_minute && minute < sky_model::day_minute)
        return "Dawn";
    if (minute >= sky_model::dusk_minute && minute < sky_model::night_minute)
        return "Dusk";
    return "Night";
}

const char* weather(const sky_model& sky) {
    if (!sky.sky_visible())
        return "the sky cannot be seen from here";
    if (sky.overcast())
        return sky.outdoors() ? "cloudy and overcast" : "overcast sky seen from inside";
    return sky.outdoors() ? "clear sky" : "clear sky seen from inside";
}

} // namespace

std::string sky_words(const sky_model& sky) {
    if (!sky.has_state())
        return "No report of the sky yet";
    return std::string(part_of_day(sky.minute())) + ", " + weather(sky);
}
