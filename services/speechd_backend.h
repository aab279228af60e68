// speechd_backend: the desktop's speech service (speech-dispatcher) behind speech_backend.
#pragma once

#include "services/speech_output.h"

#include <memory>

// A backend for one connection; the address and the start of a service that is not running follow
// the desktop's own rules (the library reads them itself).
std::unique_ptr<speech_backend> make_speechd_backend();
