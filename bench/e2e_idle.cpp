// e2e_idle: what a logged-in client left alone costs. The real client under a private Xvfb, logged
// in to the simulator's quiet game (nothing is sent but the answers to its pings), measured for a
// while: processor time and wake-ups per second summed over all its threads, and its resident
// size. Once with sounds off, once with sounds on (an ALSA device that plays at a sound card's
// pace) and no sound playing; beside another build of the client when one is given. Run by hand
// (see the README); the smoke pass runs it briefly, without a comparison.
#include "build_settings.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef E2E_CLIENT_BINARY
#define E2E_CLIENT_BINARY "kestrel"
#endif
#ifndef E2E_SIM_BINARY
#define E2E_SIM_BINARY "kestrel-sim"
#endif

namespace {

using test_support::spawn;
using test_support::stop_process;
using clock_type = std::chrono::steady_clock;

constexpr int default_seconds = 60;
constexpr int smoke_seconds = 2;
// After the login the client settles (the sound pack's first check, the first layout report)
// before the measurement starts.
constexpr int default_settle_seconds = 5;
constexpr int smoke_settle_seconds = 1;
// The threads are read this often: a thread that ends between two readings loses at most this
// much of its count (an idle client starts and ends none).
constexpr auto sample_period = std::chrono::milliseconds(250);
constexpr int start_timeout_ms = 20000;
// The quiet game's character; the window's title names it once the login is through.
constexpr const char* character = "Tester";
// The capture device takes 16-bit stereo at 44100 Hz at a sound card's pace, and keeps nothing.
constexpr long audio_bytes_per_second = 44100 * 4;
// The targets, over the whole measurement, the ping's exchange included.
constexpr double target_cpu_percent = 0.1;
constexpr double target_wakeups_per_second = 2.0;

// A still toolkit: no blinking caret and no animations, so what is counted is the program's own.
constexpr const char* gtk_settings =
    "[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n";

__attribute__((format(printf, 1, 2))) void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("e2e_idle: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

bool port_is_free(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    const int on = 1;
    const bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                    bind(fd, (sockaddr*)&a, sizeof a) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// A child process stopped (SIGTERM, then SIGKILL) when the object goes away.
struct child {
    pid_t pid = -1;
    child() = default;
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    ~child() { stop_process(pid); }
};

// ------------------------------------------------------------------------ /proc

std::string read_small(const std::string& path) {
    char buffer[4096];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    return std::string(buffer, n > 0 ? (size_t)n : 0);
}

long long field_of(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -1 : atoll(text.c_str() + at + strlen(name));
}

// One thread as last read: its context switches (each one a wake-up of that thread, voluntary or
// not) and its time on the processor.
struct thread_reading {
    std::string name;
    long long switches = 0;
    long long cpu_ns = 0;
};

using process_reading = std::map<int, thread_reading>;

process_reading read_threads(pid_t pid) {
    process_reading threads;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return threads;
    while (dirent* e = readdir(dir)) {
        const int tid = atoi(e->d_name);
        if (tid <= 0)
            continue;
        const std::string task = base + "/" + e->d_name;
        const std::string status = read_small(task + "/status");
        const long long voluntary = field_of(status, "voluntary_ctxt_switches:");
        const long long involuntary = field_of(status, "nonvoluntary_ctxt_switches:");
        if (voluntary < 0 || involuntary < 0)
            continue; // gone meanwhile
        thread_reading& t = threads[tid];
        t.switches = voluntary + involuntary;
        t.cpu_ns = atoll(read_small(task + "/schedstat").c_str());
        t.name = read_small(task + "/comm");
        while (!t.name.empty() && t.name.back() == '\n')
            t.name.pop_back();
    }
    closedir(dir);
    return threads;
}

// Counts over a stretch of time: every thread seen is counted from its first reading in the
// stretch (or from zero, when it started during it) to its last.
class thread_counts {
  public:
    void start(const process_reading& now) { first = last = now; }
    void sample(const process_reading& now) {
        for (const auto& [tid, reading] : now) {
            if (!first.count(tid))
                first[tid] = thread_reading{reading.name, 0, 0};
            last[tid] = reading;
        }
    }
    struct total {
        long long switches = 0, cpu_ns = 0;
    };
    total sum() const {
        total t;
        for (const auto& [tid, reading] : last) {
            t.switches += reading.switches - first.at(tid).switches;
            t.cpu_ns += reading.cpu_ns - first.at(tid).cpu_ns;
        }
        return t;
    }
    // Wake-ups in the stretch per thread name, the main (GUI) thread as "main".
    std::map<std::string, long long> by_name(pid_t main_thread) const {
        std::map<std::string, long long> out;
        for (const auto& [tid, reading] : last)
            out[tid == main_thread ? "main" : reading.name] +=
                reading.switches - first.at(tid).switches;
        return out;
    }

  private:
    process_reading first, last;
};

// ------------------------------------------------------------------------ runs

struct options {
    int seconds = default_seconds;
    int settle_seconds = default_settle_seconds;
    std::string client = E2E_CLIENT_BINARY;
    // Another build measured beside it (the build from before a change), or empty, and the game
    // port it was built with.
    std::string other;
    int other_port = KESTREL_GAME_PORT;
    std::string sim = E2E_SIM_BINARY;
    bool smoke = false;
};

struct result {
    bool ok = false;
    double cpu_percent = 0;
    double wakeups_per_second = 0;
    long long rss_kb = 0;
    std::map<std::string, long long> wakeups_by_thread;
};

// The client's window once the login is through.
bool wait_logged_in(const std::vector<std::string>& env) {
    int code = 0;
    const std::string id =
        test_support::run_capture({"xdotool", "search", "--sync", "--onlyvisible", "--name",
                                   std::string("^Mire Vale - Player ") + character + "$"},
                                  env, start_timeout_ms, &code);
    return code == 0 && !id.empty();
}

// The client at client_path, built with game_port, measured with sounds off or on.
result measure(const options& opt, const std::string& client_path, int game_port, bool sounds) {
    result r;
    if (!port_is_free(game_port)) {
        fail("a server listens on the client's game port %d on 127.0.0.1; stop it first",
             game_port);
        return r;
    }
    test_support::temp_dir home;
    const std::string& h = home.path();
    mkdir((h + "/.config").c_str(), 0700);
    mkdir((h + "/.config/gtk-3.0").c_str(), 0700);
    test_support::write_file(h + "/.config/gtk-3.0/settings.ini", gtk_settings);
    // Sounds off as the player switches them off: the setting in the saved configuration.
    mkdir((h + "/.MireVale").c_str(), 0700);
    test_support::write_file(h + "/.MireVale/mire_vale.cfg",
                             std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                         "<system_config_list>\n<system_audio_enable>") +
                                 (sounds ? "1" : "0") +
                                 "</system_audio_enable>\n</system_config_list>\n");
    // Sounds on: the default ALSA output plays into a pipe this process drains at a sound
    // card's pace. Off, the same device is there and unused.
    test_support::alsa_capture audio(h, audio_bytes_per_second, 0);
    if (!audio.ok()) {
        fail("the capture device could not be made");
        return r;
    }

    test_support::xvfb_server x;
    if (!x.ok()) {
        fail("Xvfb did not start");
        return r;
    }
    const auto env = test_support::environment_with({"DISPLAY=" + x.display_name(), "HOME=" + h});

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return r;
    const int sim_log =
        open((h + "/sim.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child sim;
    sim.pid = spawn(
        {opt.sim, "--port", std::to_string(game_port), "--scenario", "quiet", "--name", character},
        test_support::environment_with({}), h, out[1], sim_log);
    close(out[1]);
    close(sim_log);
    std::string listening;
    const bool sim_up = test_support::read_line(out[0], start_timeout_ms, &listening) &&
                        listening.find("listening") != std::string::npos;
    close(out[0]);
    if (!sim_up) {
        fail("the simulator did not start");
        return r;
    }

    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    child client;
    client.pid = spawn({client_path}, env, h, devnull, devnull);
    close(devnull);
    if (client.pid <= 0 || !wait_logged_in(env)) {
        fail("%s never logged in", client_path.c_str());
        return r;
    }
    std::this_thread::sleep_for(std::chrono::seconds(opt.settle_seconds));
    if (sounds && audio.total() == 0) {
        fail("%s never opened the sound device", client_path.c_str());
        return r;
    }

    thread_counts counts;
    counts.start(read_threads(client.pid));
    const auto start = clock_type::now();
    const auto end = start + std::chrono::seconds(opt.seconds);
    while (clock_type::now() < end) {
        std::this_thread::sleep_for(
            std::min<clock_type::duration>(sample_period, end - clock_type::now()));
        counts.sample(read_threads(client.pid));
    }
    const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    const thread_counts::total t = counts.sum();
    r.cpu_percent = 100.0 * (double)t.cpu_ns * 1e-9 / wall;
    r.wakeups_per_second = (double)t.switches / wall;
    r.rss_kb = field_of(read_small("/proc/" + std::to_string(client.pid) + "/status"), "VmRSS:");
    r.wakeups_by_thread = counts.by_name(client.pid);
    r.ok = true;
    return r;
}

void print_result(const char* who, const char* sounds, const result& r) {
    printf("%-8s %-11s %8.3f %% of a core %8.2f wake-ups/s %8lld kB resident   (", who, sounds,
           r.cpu_percent, r.wakeups_per_second, r.rss_kb);
    bool first = true;
    for (const auto& [name, n] : r.wakeups_by_thread) {
        if (n == 0)
            continue;
        printf("%s%s %lld", first ? "" : ", ", name.c_str(), n);
        first = false;
    }
    printf(")\n");
    fflush(stdout);
}

const char usage[] =
    "usage: e2e_idle [--seconds N] [--settle N] [--client PATH [--client-port N]] [--sim PATH]\n"
    "                [--smoke]\n"
    "  --seconds N    length of each measurement (default %d)\n"
    "  --settle N     seconds between the login and the measurement (default %d)\n"
    "  --client PATH  another kestrel program measured beside the one built beside this tool\n"
    "                 (the build from before a change)\n"
    "  --client-port N  the game port that program was built with (default: this tree's, %d)\n"
    "  --sim PATH     the game simulator (default: the one built beside this tool)\n"
    "  --smoke        %d s each, no comparison: checks that the measurement still runs\n";

int parse_options(int argc, char** argv, options* o) {
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        if (option == "--help") {
            printf(usage, default_seconds, default_settle_seconds, KESTREL_GAME_PORT,
                   smoke_seconds);
            return 0;
        }
        if (option == "--smoke") {
            o->smoke = true;
            continue;
        }
        if (i + 1 >= argc) {
            fail("%s needs a value", option.c_str());
            return -1;
        }
        const char* value = argv[++i];
        if (option == "--seconds")
            o->seconds = atoi(value);
        else if (option == "--settle")
            o->settle_seconds = atoi(value);
        else if (option == "--client")
            o->other = value;
        else if (option == "--client-port")
            o->other_port = atoi(value);
        else if (option == "--sim")
            o->sim = value;
        else {
            fail("unknown option %s", option.c_str());
            return -1;
        }
    }
    if (o->smoke) {
        o->seconds = smoke_seconds;
        o->settle_seconds = smoke_settle_seconds;
        o->other.clear();
    }
    if (o->seconds < 1 || o->settle_seconds < 0 || o->other_port < 1 || o->other_port > 65535) {
        fail("bad duration or port");
        return -1;
    }
    // The programs start in the temporary HOME: a relative path must not change its meaning.
    for (std::string* program : {&o->client, &o->sim, &o->other}) {
        if (program->empty())
            continue;
        char* full = realpath(program->c_str(), nullptr);
        if (!full) {
            fail("no program %s", program->c_str());
            return -1;
        }
        *program = full;
        free(full);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    options opt;
    const int parsed = parse_options(argc, argv, &opt);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 2;

    printf("An idle client logged in to the quiet game, %d s each (after %d s to settle); "
           "targets: at most %.1f %% of a core and %.0f wake-ups/s\n",
           opt.seconds, opt.settle_seconds, target_cpu_percent, target_wakeups_per_second);
    if (!opt.other.empty())
        printf("this:  %s\nother: %s\n", opt.client.c_str(), opt.other.c_str());
    int failures = 0;
    for (const bool sounds : {false, true}) {
        const char* mode = sounds ? "sounds on" : "sounds off";
        const result mine = measure(opt, opt.client, KESTREL_GAME_PORT, sounds);
        if (!mine.ok)
            return 1;
        print_result("this", mode, mine);
        if (!opt.other.empty()) {
            const result theirs = measure(opt, opt.other, opt.other_port, sounds);
            if (!theirs.ok)
                return 1;
            print_result("other", mode, theirs);
        }
        if (!opt.smoke && (mine.cpu_percent > target_cpu_percent ||
                           mine.wakeups_per_second > target_wakeups_per_second))
            failures++;
    }
    if (!opt.smoke)
        printf("%s\n", failures ? "this build misses the targets" : "this build meets the targets");
    return 0;
}
