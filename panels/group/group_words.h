// The group display in words: each member with the bars of its row in percent.
#pragma once

#include "panels/group/group_model.h"

#include <string>

// For example "Aria: health 80 percent, mana 100 percent, movement 45 percent; Rex: health 60
// percent, movement 100 percent" (a marked member's compact row has no mana bar), or "No group".
// Names are the server's 8-bit text, returned as UTF-8.
std::string group_words(const group_model& group);
