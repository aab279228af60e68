// The layout report: the player's panel preferences, sent to the server as one line.
#pragma once

class DConfig;
struct fixed_string;

// Builds "kxlstatus " + one character per preference + " %2d %2d %2d" (button color,
// background color, background style).
void build_layout_report(const DConfig& config, fixed_string& out);
