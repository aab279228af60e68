// The process-wide TLS client context and the temporary Diffie-Hellman groups behind it.
#pragma once

#include <openssl/ssl.h>

// Creates the one TLS context every socket uses: negotiates the highest protocol both sides
// support, HIGH ciphers strongest first without anonymous ones, and checks certificates against
// the system's trust store without stopping a handshake for the result (the game connection
// decides what an unverified certificate means). Returns false (after logging OpenSSL's reason)
// when any step fails. Called once at start-up before any thread runs; a later call keeps the
// existing context and returns true.
bool init_ssl();

// The context made by init_ssl, or null before it succeeded.
SSL_CTX* ssl_context();

// Adds the certificates of a PEM file to the trusted ones (a test's own authority). False, with
// the reason logged, when the file cannot be used.
bool ssl_add_trusted_certificates(const char* pem_file);

// Temporary Diffie-Hellman group of the requested size, built on first use and cached for the
// life of the process (the caller must not free it). Sizes: 512, 768, 1024, 1536, 2048, 3072 and
// 4096 bits; any other size logs a warning and gives null. OpenSSL asks for it only on the
// server side of a handshake.
DH* get_tmp_dh_callback(SSL* ssl, int is_export, int key_length);

// Logs the oldest pending OpenSSL error as "<text> - err code <code>." and empties the error
// queue, so the next operation's failure is not blamed on an old error.
void log_openssl_error(int category, int module);
