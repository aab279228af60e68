// The login phase of the game session: where the player is between connecting and logging off.
#pragma once

// The server moves the session through these; many parts of the client act only while playing.
enum class login_phase {
    not_logged_in = 0, // connected or not, no character yet
    creating = 1,      // the server's character creation ("newcreate")
    playing = 2,       // a character is in the game ("login")
    logged_off = 3,    // the server said goodbye ("logoff")
};
