// The tag dispatcher: routes each tagged message by name to the part of the client it concerns.
#pragma once

#include "net/tag_sinks.h"

// A character name from "login" holds at most this many bytes (the rest of the line is cut).
constexpr int max_login_name = 5999;

// Compares name against the table of tag names in order and hands the payload to its receiver;
// a receiver that is null in to drops it.
void process_tagged_data(const char* name, const char* data, int length, const tag_sinks& to);

// The direction code of a "dirs" payload's second word: ((c1 - 'A') << 5) | (c2 - 'A') in
// unsigned arithmetic, so any two bytes give a defined value.
unsigned dirs_exit_code(unsigned char c1, unsigned char c2);
