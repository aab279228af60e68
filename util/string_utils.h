// Bounded string copy and the line reader used for every text file the client reads.
#pragma once

#include <cstdio>

// Copies src with its terminator into dest of dest_size bytes; 1 on success, 0 (logged) on a
// null argument, a non-positive size or an overflow (dest then holds the cut copy).
int safe_strcpy(char* dest, const char* src, int dest_size);

// Reads one line into buf (size bytes). Returns 0 at end of file before any character, otherwise
// the number of characters stored plus one. Carriage returns are dropped; a line longer than
// size - 1 is cut, the character after the cut is lost and the rest stays for the next call.
int fget_line(FILE* stream, char* buf, int size);
