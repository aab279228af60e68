// The sky view in words: the part of the game's day and what the player sees of the weather.
#pragma once

#include "panels/sky/sky_model.h"

#include <string>

// For example "Dusk, cloudy and overcast", or "No report of the sky yet" before the first state.
std::string sky_words(const sky_model& sky);
