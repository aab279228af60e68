// Test helper: nginx on a free loopback port from a generated configuration.
#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace {

// How long nginx gets to start listening.
constexpr int start_wait_ms = 5000;
// Ports tried when another program takes the chosen one first.
constexpr int start_attempts = 5;

// Debian installs nginx in /usr/sbin, which is not on an ordinary user's PATH.
std::string nginx_program() {
    // When /usr/sbin/nginx is not executable, the bare name makes spawn search PATH instead.
    return access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
}

// A completed TCP connect to the loopback port is taken as nginx listening. The socket is closed
// at once, so no request is sent.
bool port_answers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, (sockaddr*)&address, sizeof address) == 0;
    close(fd);
    return ok;
}

// Each placeholder is replaced wherever it occurs, and the search resumes after the inserted
// value, so that value is not scanned again. @EXTRA@ is replaced last, so @DIR@ or @PORT@ written
// inside extra stays as written.
std::string configuration(const std::string& dir, int port, const std::string& extra) {
    // One process without a master: it stays the user that started it, so neither root nor a
    // system user is needed, and every path nginx writes is inside dir.
    std::string text = "worker_processes 1;\n"
                       "master_process off;\n"
                       "error_log @DIR@/error.log;\n"
                       "pid @DIR@/nginx.pid;\n"
                       "events { worker_connections 64; }\n"
                       "http {\n"
                       "  access_log off;\n"
                       "  client_body_temp_path @DIR@/tmp/body;\n"
                       "  proxy_temp_path @DIR@/tmp/proxy;\n"
                       "  fastcgi_temp_path @DIR@/tmp/fastcgi;\n"
                       "  uwsgi_temp_path @DIR@/tmp/uwsgi;\n"
                       "  scgi_temp_path @DIR@/tmp/scgi;\n"
                       "  default_type application/octet-stream;\n"
                       "  sendfile on;\n"
                       "  server {\n"
                       "    listen 127.0.0.1:@PORT@;\n"
                       "    root @DIR@/www;\n"
                       "@EXTRA@\n"
                       "  }\n"
                       "}\n";
    const struct {
        const char* name;
        std::string value;
    } fields[] = {{"@DIR@", dir}, {"@PORT@", std::to_string(port)}, {"@EXTRA@", extra}};
    for (const auto& field : fields)
        for (size_t at = text.find(field.name); at != std::string::npos;
             at = text.find(field.name, at + field.value.size()))
            text.replace(at, strlen(field.name), field.value);
    return text;
}

} // namespace

// Binding port 0 lets the kernel pick an unused port, which getsockname reads back. The socket is
// closed before returning, so another program can take the port before nginx binds it. Returns 0
// when the socket cannot be made, bound or read back.
int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, (sockaddr*)&address, sizeof address) == 0 &&
        getsockname(fd, (sockaddr*)&address, &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// dir is built before this body runs, and an empty path means no temporary directory could be
// made. Nothing is started then and ok() stays false.
nginx_server::nginx_server(const std::string& extra_config) {
    if (dir.path().empty()) {
        failure = "no temporary directory";
        return;
    }
    www = dir.path() + "/www";
    mkdir(www.c_str(), 0755);
    mkdir((dir.path() + "/tmp").c_str(), 0700);
    const std::string conf = dir.path() + "/nginx.conf";
    // The loop runs again only while pid is still -1, with a new port and a rewritten nginx.conf
    // each time. "-p" makes dir nginx's prefix, and "daemon off;" keeps nginx in the foreground,
    // so child is the server itself and can be stopped later.
    for (int attempt = 0; attempt < start_attempts && pid < 0; attempt++) {
        const int port = free_loopback_port();
        write_file(conf, configuration(dir.path(), port, extra_config));
        const pid_t child =
            spawn({nginx_program(), "-p", dir.path(), "-c", conf, "-g", "daemon off;"},
                  environment_with({}), "", -1, -1);
        if (child < 0) {
            failure = "cannot start nginx";
            return;
        }
        bool exited = false;
        const auto start = std::chrono::steady_clock::now();
        // Each pass tries a connect and then waits up to 20 ms for the child to exit. A server
        // that neither answers nor exits within start_wait_ms counts as a failed attempt.
        while (std::chrono::steady_clock::now() - start <
               std::chrono::milliseconds(start_wait_ms)) {
            if (port_answers(port)) {
                pid = child;
                listen_port = port;
                break;
            }
            if (wait_exit(child, 20) >= 0) {
                exited = true; // most likely the port was taken meanwhile
                break;
            }
        }
        // A child still running after a failed attempt is stopped, so no stray nginx holds the old
        // port. The error log then explains the failure.
        if (pid < 0) {
            if (!exited)
                stop_process(child);
            failure = "nginx did not start: " + read_file(dir.path() + "/error.log");
        }
    }
}

// pid is set only once nginx answered, so a server that never started is not signalled.
nginx_server::~nginx_server() {
    if (pid > 0)
        stop_process(pid);
}

std::string nginx_server::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listen_port) + path;
}

} // namespace test_support
