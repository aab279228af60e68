// The client's configuration directory: found or created once at start-up.
#pragma once

// Tries HOME/.base, ./.base, /tmp/base and base in that order and keeps the first that is a
// writable directory. 1 on success, 0 on failure (logged).
int vorn_client_set_up_config_directory(const char* base);

// The directory chosen by vorn_client_set_up_config_directory, or "" before it succeeded.
const char* vorn_client_config_directory();

// Forgets the chosen directory (tests only: the real program sets it once).
void vorn_client_reset_config_directory_for_tests();
