// Detached worker threads and sleeping.
#pragma once

// Starts a detached thread running function(argument); name only identifies the caller.
int vorn_thread_create(const char* name, void (*function)(void*), void* argument);
void sleep_ms(int ms);
