// The client's version text: sent in the greeting and shown by the version screen.
#pragma once

constexpr const char* client_version = "1.095-gtk-rc4";
