// Where a command line came from: the player (typed, or a button the client itself labels) or the
// game server (a hint button's or a pop-up's command). The client's own "//" commands and offline
// words run only for the first.
#pragma once

enum class command_origin {
    client, // typed, or composed by the client (Connect, Quit, compass, function keys, menus)
    server, // text the server sent: goes to the server as typed text, never runs client commands
};
