// The process-wide TLS client context and the temporary Diffie-Hellman groups behind it.
#include "net/ssl_context.h"

#include "util/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/err.h>

namespace {

SSL_CTX* context = nullptr;

constexpr const char* client_cipher_list = "HIGH:@STRENGTH:!aNULL";

// OpenSSL documents 256 bytes as enough for any error string.
constexpr int openssl_error_text_bytes = 256;
// The error string plus " - err code " and a 20-digit number.
constexpr int openssl_error_message_bytes = openssl_error_text_bytes + 48;

// Room for the warning texts with two numbers of any size.
constexpr int dh_message_bytes = 128;

// Keys below this many bits are weak enough to be worth a warning when a peer asks for them.
constexpr int dh_short_key_bits = 1024;

// 512 bits has no published group; this is a fixed safe prime (generator 2), made once with
// `openssl dhparam -2 512` and kept so that the group is the same on every run.
constexpr const char* dh_512_prime_hex =
    "9404B310472CFF3AAEA5279FEA4EE540B9E3FF029EE0F0034978F006F79BE828"
    "85288436C0677F403994A83877C0427704C57D832FB5A66921765E4DC7175077";

BIGNUM* dh_512_prime(BIGNUM* /*unused*/) {
    BIGNUM* p = nullptr;
    return BN_hex2bn(&p, dh_512_prime_hex) ? p : nullptr;
}

struct dh_group {
    int bits;
    BIGNUM* (*prime)(BIGNUM*);
};

// The published Oakley (768, 1024 bits) and MODP (1536 bits and up) groups, all generator 2.
const dh_group dh_groups[] = {
    {512, dh_512_prime},
    {768, BN_get_rfc2409_prime_768},
    {1024, BN_get_rfc2409_prime_1024},
    {1536, BN_get_rfc3526_prime_1536},
    {2048, BN_get_rfc3526_prime_2048},
    {3072, BN_get_rfc3526_prime_3072},
    {4096, BN_get_rfc3526_prime_4096},
};
constexpr int dh_group_count = (int)(sizeof(dh_groups) / sizeof(dh_groups[0]));
constexpr unsigned long dh_generator = 2;

// Built groups, one slot per row of dh_groups; never freed.
DH* dh_cache[dh_group_count] = {};
// A server handshake may run on any thread; building a group must happen once.
std::mutex dh_cache_mutex;

// The DH type and its functions are deprecated in OpenSSL 3 in favour of EVP_PKEY, but the
// temporary-group callback can only hand out a DH, so this corner keeps the old calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

DH* build_dh_group(const dh_group& group) {
    BIGNUM* p = group.prime(nullptr);
    BIGNUM* g = BN_new();
    DH* dh = DH_new();
    if (!p || !g || !dh || !BN_set_word(g, dh_generator) || !DH_set0_pqg(dh, p, nullptr, g)) {
        BN_free(p);
        BN_free(g);
        DH_free(dh);
        return nullptr;
    }
    return dh; // owns p and g now
}

void register_dh_callback(SSL_CTX* ctx) {
    SSL_CTX_set_tmp_dh_callback(ctx, get_tmp_dh_callback);
}

#pragma GCC diagnostic pop

void log_dh_warning(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));

void log_dh_warning(int category, const char* format, ...) {
    char message[dh_message_bytes];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    vorn_client_debug_log_flagged(message, category, log_module_tls);
}

} // namespace

void log_openssl_error(int category, int module) {
    const unsigned long error = ERR_get_error();
    char text[openssl_error_text_bytes];
    ERR_error_string_n(error, text, sizeof text);
    char message[openssl_error_message_bytes];
    snprintf(message, sizeof message, "%s - err code %d.", text, (int)error);
    vorn_client_debug_log_flagged(message, category, module);
    ERR_clear_error();
}

bool init_ssl() {
    if (context)
        return true;
    if (!OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                          nullptr)) {
        log_openssl_error(1, log_module_tls);
        return false;
    }
    const SSL_METHOD* method = TLS_client_method();
    SSL_CTX* ctx = method ? SSL_CTX_new(method) : nullptr;
    if (!ctx) {
        log_openssl_error(1, log_module_tls);
        return false;
    }
    // SSLv2 is long gone from the library, the option stays as a statement of intent. A peer
    // that closes without a close_notify alert is an ordinary close for this client, as it is
    // for a plain TCP stream, not the "unexpected eof" error the library would report.
    SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2 | SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Writes report what went out and may be retried from a moved buffer: the game connection
    // shifts its unsent remainder to the front of its buffer between attempts.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!SSL_CTX_set_cipher_list(ctx, client_cipher_list)) {
        log_openssl_error(1, log_module_tls);
        SSL_CTX_free(ctx);
        return false;
    }
    register_dh_callback(ctx);
    // The system's trust store checks the server's certificate. The handshake goes on whatever
    // the result (no verify mode is set); the game connection looks at the result afterwards and
    // pins the key of a server whose certificate does not verify.
    if (!SSL_CTX_set_default_verify_paths(ctx))
        log_openssl_error(1, log_module_tls);
    context = ctx;
    return true;
}

SSL_CTX* ssl_context() {
    return context;
}

bool ssl_add_trusted_certificates(const char* pem_file) {
    if (!context || !pem_file || SSL_CTX_load_verify_locations(context, pem_file, nullptr) != 1) {
        log_openssl_error(1, log_module_tls);
        return false;
    }
    return true;
}

DH* get_tmp_dh_callback(SSL* /*ssl*/, int is_export, int key_length) {
    if (key_length < dh_short_key_bits)
        log_dh_warning(128,
                       "Warning in get_tmp_dh_callback(), requested short key length %4d, "
                       "export %d.",
                       key_length, is_export);
    for (int i = 0; i < dh_group_count; i++) {
        if (dh_groups[i].bits != key_length)
            continue;
        std::lock_guard<std::mutex> lock(dh_cache_mutex);
        if (!dh_cache[i])
            dh_cache[i] = build_dh_group(dh_groups[i]);
        return dh_cache[i];
    }
    log_dh_warning(64, "Warning in get_tmp_dh_callback(), unsupported key length %4d, export %d.",
                   key_length, is_export);
    return nullptr;
}
