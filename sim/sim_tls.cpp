// The simulator's TLS server context: a self-signed certificate made at every start over a key
// kept beside the program, so a client that trusts the key on first use knows it again.
#include "sim/sim_tls.h"

#include "sim/sim_log.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace sim {

namespace {

// Strong enough for any TLS library default, fast enough to make at every start.
constexpr unsigned certificate_key_bits = 2048;
// A demo server may run for a long time; an unverifiable certificate is known by its key anyway.
constexpr long certificate_lifetime_seconds = 365L * 24 * 60 * 60;

void log_openssl_error(const char* what) {
    char why[256] = "unknown error";
    unsigned long e = ERR_get_error();
    if (e)
        ERR_error_string_n(e, why, sizeof why);
    log("%s failed: %s", what, why);
}

X509* make_certificate(EVP_PKEY* key) {
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert);
    bool ok = X509_set_version(cert, 2) == 1 &&
              ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert), 0) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert), certificate_lifetime_seconds) != nullptr &&
              X509_set_pubkey(cert, key) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         (const unsigned char*)"localhost", -1, -1, 0) == 1 &&
              X509_set_issuer_name(cert, name) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// The key file beside the running program.
std::string key_file_path() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    std::string path(self, (size_t)n);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
           "/kestrel-sim-key.pem";
}

// The kept key, made and kept the first time (written to a private temporary file, then renamed
// into place, so two simulators starting together never read half a key).
EVP_PKEY* load_or_make_key() {
    const std::string path = key_file_path();
    if (!path.empty()) {
        if (FILE* f = fopen(path.c_str(), "r")) {
            EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            fclose(f);
            if (key)
                return key;
            log("the key in %s is unusable; making a new one", path.c_str());
        }
    }
    EVP_PKEY* key = EVP_RSA_gen(certificate_key_bits);
    if (!key) {
        log_openssl_error("making the RSA key");
        return nullptr;
    }
    if (!path.empty()) {
        const std::string temp = path + "." + std::to_string(getpid());
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        const bool written =
            f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (f)
            fclose(f);
        else if (fd >= 0)
            close(fd);
        if (!written || rename(temp.c_str(), path.c_str()) != 0) {
            unlink(temp.c_str());
            log("unable to keep the key in %s", path.c_str());
        }
    }
    return key;
}

} // namespace

SSL_CTX* make_server_context() {
    EVP_PKEY* key = load_or_make_key();
    if (!key)
        return nullptr;
    X509* cert = make_certificate(key);
    if (!cert) {
        log_openssl_error("making the certificate");
        EVP_PKEY_free(key);
        return nullptr;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    bool ok = ctx && SSL_CTX_use_certificate(ctx, cert) == 1 &&
              SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    // The context holds its own references.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) {
        log_openssl_error("setting up the TLS context");
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace sim
