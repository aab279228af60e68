// The simulator's TLS server context with a throw-away self-signed certificate made in memory.
#pragma once

#include <openssl/ssl.h>

namespace sim {

// A server context holding a fresh RSA key and a self-signed certificate for "localhost".
// Null (and a log line) on failure. The caller frees it with SSL_CTX_free.
SSL_CTX* make_server_context();

} // namespace sim
