// The status display and the status bar in words, for a voice or an assistive technology.
#pragma once

#include "panels/status/status_bar_model.h"
#include "panels/status/status_display_model.h"

#include <string>

// For example "Health 142 of 150, mana 88 of 120, movement 97 of 110, no enemy, experience 64
// percent"; with an enemy "..., enemy Goblin 45 percent, ...". The enemy's name is the server's
// 8-bit text, returned as UTF-8.
std::string status_display_words(const status_display_model& display);

// For example "Not wielding anything, asleep, ping 120 milliseconds, game time 3:25 pm".
std::string status_bar_words(const status_bar_model& bar);
