// e2e_flood: the real client under a private Xvfb taking the simulator's coloured flood over TLS;
// CPU of the client and of the X server, MB/s until idle, peak RSS and the latency of a key typed
// halfway through. Run by hand (see the README); it prints one line per figure.
#include "build_settings.h"
#include "tests/support/process.h"
#include "tests/support/speech_daemon.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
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

constexpr int default_flood_mb = 20;
constexpr int max_flood_mb = 4096;
constexpr double bytes_per_mb = 1024.0 * 1024.0; // the simulator's megabyte
// The sampling period: /proc and the input line's pixels are read this often.
constexpr auto sample_period = std::chrono::milliseconds(2);
// The client's GUI thread counts as busy in a window of one tick (20 ms) in which it ran more than
// this share of the time; an idle client (timers only) stays far below it.
constexpr auto busy_window = std::chrono::milliseconds(20);
constexpr double busy_share = 0.10;
// The client is idle once it has not been busy for this long.
constexpr auto idle_after = std::chrono::milliseconds(500);
// Bounds on every wait, so that a fault ends the run instead of hanging it.
constexpr int start_timeout_ms = 20000;
constexpr auto key_timeout = std::chrono::seconds(5);
constexpr auto flood_timeout = std::chrono::seconds(600);
constexpr auto stall_timeout = std::chrono::seconds(10);
// Time given to the idle client to show a key fully (the caret moves after the glyph).
constexpr auto settle_time = std::chrono::milliseconds(100);
// With --speech: how long the private speech service's voice takes over each message, about a
// short line's worth of a real voice.
constexpr double speech_seconds_per_message = 0.5;
// The flood scenario's character.
constexpr const char* flood_character = "Tester";

// A GTK setting in the temporary HOME: a blinking caret would change the input line's pixels by
// itself and look like the typed key.
constexpr const char* gtk_settings = "[Settings]\ngtk-cursor-blink=false\n";

double seconds(clock_type::duration d) {
    return std::chrono::duration<double>(d).count();
}

__attribute__((format(printf, 1, 2))) void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("e2e_flood: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

// --------------------------------------------------------------------- /proc

// A /proc file kept open and read again from the start each time.
class proc_file {
  public:
    proc_file(pid_t pid, const char* name) {
        const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~proc_file() {
        if (fd >= 0)
            close(fd);
    }
    proc_file(const proc_file&) = delete;
    proc_file& operator=(const proc_file&) = delete;
    // The whole file, or empty when the process is gone.
    const char* read_all() {
        ssize_t n = fd < 0 ? -1 : pread(fd, buffer, sizeof buffer - 1, 0);
        buffer[n > 0 ? n : 0] = '\0';
        return buffer;
    }

  private:
    int fd = -1;
    char buffer[4096];
};

// utime + stime of every thread of the process, in seconds (from /proc/PID/stat).
double process_cpu_seconds(proc_file& stat) {
    const char* text = stat.read_all();
    const char* p = strrchr(text, ')'); // the command name may hold spaces
    if (!p)
        return -1;
    // Fields after the name, from the third (state): utime and stime are the 14th and 15th.
    unsigned long long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// Time on the processor of the process's main (GUI) thread, in nanoseconds (schedstat).
long long thread_cpu_ns(proc_file& schedstat) {
    return atoll(schedstat.read_all());
}

// A "name: value" field of a /proc file (rchar of io, VmHWM of status), or -1.
long long proc_field(proc_file& file, const char* name) {
    const char* text = file.read_all();
    const char* at = strstr(text, name);
    return at ? atoll(at + strlen(name) + 1) : -1;
}

// ------------------------------------------------------------------ programs

bool port_is_free(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    // As a server binds: connections of an earlier run waiting out TIME_WAIT do not count.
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

// Xvfb on a free display it picks itself; returns ":N" or empty.
std::string start_xvfb(child& x) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "";
    // The write end must survive exec in Xvfb: a plain duplicate has no close-on-exec flag.
    const int write_end = dup(fds[1]);
    close(fds[1]);
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    x.pid = spawn({"Xvfb", "-displayfd", std::to_string(write_end), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset"},
                  test_support::environment_with({}), "", devnull, devnull);
    close(devnull);
    close(write_end);
    std::string number;
    const bool got = test_support::read_line(fds[0], start_timeout_ms, &number);
    close(fds[0]);
    return got && !number.empty() ? ":" + number : "";
}

// xdotool reading commands from a pipe: each line runs as soon as it is written, with no
// program start in the way of the measurement.
class keyboard {
  public:
    explicit keyboard(const std::string& display) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        // The child takes the read end as its standard input (dup2 clears close-on-exec).
        const int saved = dup(0);
        dup2(fds[0], 0);
        tool.pid = spawn({"xdotool", "-"}, test_support::environment_with({"DISPLAY=" + display}));
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        to_tool = fds[1];
    }
    ~keyboard() {
        if (to_tool >= 0)
            close(to_tool); // end of its script: xdotool exits
    }
    keyboard(const keyboard&) = delete;
    keyboard& operator=(const keyboard&) = delete;
    bool run(const std::string& command) {
        const std::string line = command + "\n";
        return to_tool >= 0 && write(to_tool, line.data(), line.size()) == (ssize_t)line.size();
    }

  private:
    child tool;
    int to_tool = -1;
};

static double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// ------------------------------------------------------------------- pixels

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The pixels of a rectangle of the window, as the X server holds them.
std::vector<uint32_t> grab(Display* d, Window w, const rect& r) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(d, w, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve((size_t)r.w * (size_t)r.h);
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++)
            pixels.push_back((uint32_t)XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The smallest rectangle holding every pixel that differs, relative to the grabbed area.
bool difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width,
                rect* out) {
    int x0 = width, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i]) {
            const int x = (int)(i % (size_t)width), y = (int)(i / (size_t)width);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x1 < 0)
        return false;
    *out = rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

// ---------------------------------------------------------- the client's state

// The client's GUI thread over time: busy or idle, judged over one tick.
class activity {
  public:
    explicit activity(pid_t pid)
        : schedstat(pid, ("task/" + std::to_string(pid) + "/schedstat").c_str()) {}
    // Takes a sample; the thread was busy at now when it ran more than busy_share of the last
    // busy_window.
    void sample(clock_type::time_point now) {
        samples.push_back({now, thread_cpu_ns(schedstat)});
        while (samples.size() > 2 && now - samples[1].at >= busy_window)
            samples.pop_front();
        const auto& first = samples.front();
        const double wall = seconds(now - first.at);
        const double ran = (double)(samples.back().cpu_ns - first.cpu_ns) * 1e-9;
        if (wall >= seconds(busy_window) && ran > busy_share * wall)
            last_busy = now;
    }
    clock_type::time_point last_busy_at() const { return last_busy; }
    void reset(clock_type::time_point now) { last_busy = now; }

  private:
    struct point {
        clock_type::time_point at;
        long long cpu_ns;
    };
    proc_file schedstat;
    std::deque<point> samples;
    clock_type::time_point last_busy = clock_type::now();
};

bool wait_idle(activity& gui, clock_type::duration timeout) {
    const auto start = clock_type::now();
    gui.reset(start);
    for (;;) {
        const auto now = clock_type::now();
        gui.sample(now);
        if (now - gui.last_busy_at() >= idle_after)
            return true;
        if (now - start > timeout)
            return false;
        std::this_thread::sleep_for(sample_period);
    }
}

struct options {
    int flood_mb = default_flood_mb;
    std::string client = E2E_CLIENT_BINARY;
    std::string sim = E2E_SIM_BINARY;
    bool speech = false;
};

const char usage[] =
    "usage: e2e_flood [--mb N] [--client PATH] [--sim PATH] [--speech]\n"
    "  --mb N         megabytes of flood (default 20)\n"
    "  --client PATH  the kestrel program (default: the one built beside this tool); one built\n"
    "                 elsewhere must have the same game port as this tree (%d)\n"
    "  --sim PATH     the game simulator (default: the one built beside this tool)\n"
    "  --speech       the character speaks the game's text, through a private speech service\n"
    "                 whose voice takes %.1f s per message and writes nothing out\n";

int parse_options(int argc, char** argv, options* o) {
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        if (option == "--help") {
            printf(usage, KESTREL_GAME_PORT, speech_seconds_per_message);
            return 0;
        }
        if (option == "--speech") {
            o->speech = true;
            continue;
        }
        if (i + 1 >= argc) {
            fail("%s needs a value", option.c_str());
            return -1;
        }
        const char* value = argv[++i];
        if (option == "--mb")
            o->flood_mb = atoi(value);
        else if (option == "--client")
            o->client = value;
        else if (option == "--sim")
            o->sim = value;
        else {
            fail("unknown option %s", option.c_str());
            return -1;
        }
    }
    // The programs start in the temporary HOME: a relative path must not change its meaning.
    for (std::string* program : {&o->client, &o->sim}) {
        char* full = realpath(program->c_str(), nullptr);
        if (!full) {
            fail("no program %s", program->c_str());
            return -1;
        }
        *program = full;
        free(full);
    }
    if (o->flood_mb < 1 || o->flood_mb > max_flood_mb) {
        fail("bad flood size");
        return -1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    options opt;
    const int parsed = parse_options(argc, argv, &opt);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 2;
    // The client's own first connection goes to the port it was built for and must fail there,
    // so that it waits, disconnected, for "connect PORT" to the simulator's free port.
    if (!port_is_free(KESTREL_GAME_PORT)) {
        fail("a server listens on the client's game port %d on 127.0.0.1 (a simulator of "
             "scripts/run.sh?); stop it first",
             KESTREL_GAME_PORT);
        return 1;
    }

    test_support::temp_dir home;
    mkdir((home.path() + "/.config").c_str(), 0700);
    mkdir((home.path() + "/.config/gtk-3.0").c_str(), 0700);
    test_support::write_file(home.path() + "/.config/gtk-3.0/settings.ini", gtk_settings);

    child xvfb;
    const std::string display = start_xvfb(xvfb);
    if (display.empty()) {
        fail("Xvfb did not start");
        return 1;
    }
    std::vector<std::string> env_set = {"DISPLAY=" + display, "HOME=" + home.path()};
    // With speech the character has it on, and the client reaches a private service only.
    std::unique_ptr<test_support::speech_daemon> voice;
    if (opt.speech) {
        voice = std::make_unique<test_support::speech_daemon>(speech_seconds_per_message);
        if (!voice->ok()) {
            fail("speech-dispatcher did not start");
            return 1;
        }
        mkdir((home.path() + "/.MireVale").c_str(), 0700);
        mkdir((home.path() + "/.MireVale/char_configs").c_str(), 0700);
        test_support::write_file(
            home.path() + "/.MireVale/char_configs/" + flood_character + ".cfg",
            std::string("<single_config><name>") + flood_character +
                "</name><speak_game_text>1</speak_game_text></single_config>\n");
        env_set.push_back("SPEECHD_ADDRESS=" + voice->address());
        env_set.push_back("SPEECHD_CMD=" + home.path() + "/no-other-speech-service");
    }
    const auto env = test_support::environment_with(env_set);

    // The simulator on a free port it picks itself: the flood right after the greeting.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return 1;
    const std::string sim_log = home.path() + "/sim.log";
    const int log_fd = open(sim_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child sim;
    sim.pid = spawn(
        {opt.sim, "--port", "0", "--scenario", "flood", "--flood-mb", std::to_string(opt.flood_mb)},
        test_support::environment_with({}), home.path(), out[1], log_fd);
    close(out[1]);
    close(log_fd);
    std::string listening;
    if (!test_support::read_line(out[0], start_timeout_ms, &listening) ||
        listening.find("listening") == std::string::npos) {
        fail("the simulator did not start");
        return 1;
    }
    const std::string sim_port = listening.substr(listening.rfind(' ') + 1);

    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);

    // The client first, with no server: its own connection attempt fails at once, and the input
    // line can be found by typing into it before the flood.
    child client;
    client.pid = spawn({opt.client}, env, home.path(), devnull, devnull);
    int code = 0;
    std::string window_id = test_support::run_capture(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Mire Vale$"}, env,
        start_timeout_ms, &code);
    const Window window = (Window)strtoul(window_id.c_str(), nullptr, 10);
    Display* x = XOpenDisplay(display.c_str());
    if (code != 0 || window == 0 || !x) {
        fail("the client's window did not appear");
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window, &attributes);
    const rect whole{0, 0, attributes.width, attributes.height};

    activity gui(client.pid);
    if (!wait_idle(gui, std::chrono::milliseconds(start_timeout_ms))) {
        fail("the client never became idle after starting");
        return 1;
    }
    keyboard keys(display);
    keys.run("windowfocus --sync " + std::to_string(window));

    // Where a typed character shows: the pixels that change when one is typed, found while the
    // client is idle; BackSpace must bring them back.
    const std::vector<uint32_t> before = grab(x, window, whole);
    keys.run("key x");
    rect line;
    const auto typed_at = clock_type::now();
    while (clock_type::now() - typed_at < key_timeout) {
        if (difference(before, grab(x, window, whole), whole.w, &line))
            break;
        std::this_thread::sleep_for(sample_period);
    }
    if (line.w == 0) {
        fail("a typed key never showed on the screen");
        return 1;
    }
    // Let the caret settle, then take the whole change.
    std::this_thread::sleep_for(settle_time);
    difference(before, grab(x, window, whole), whole.w, &line);
    keys.run("key BackSpace");
    std::this_thread::sleep_for(settle_time);
    const std::vector<uint32_t> empty_line = grab(x, window, line);
    std::vector<uint32_t> before_line;
    for (int y = 0; y < line.h; y++)
        for (int x0 = 0; x0 < line.w; x0++)
            before_line.push_back(
                before[(size_t)(line.y + y) * (size_t)whole.w + (size_t)(line.x + x0)]);
    if (empty_line != before_line) {
        fail("BackSpace did not clear the input line");
        return 1;
    }

    proc_file client_stat(client.pid, "stat"), client_io(client.pid, "io"),
        client_status(client.pid, "status"), xvfb_stat(xvfb.pid, "stat"), sim_stat(sim.pid, "stat");
    const double flood_bytes = opt.flood_mb * bytes_per_mb;

    // Start: the Return that sends "connect PORT". Everything until the client is idle again
    // counts.
    // (xdotool types its arguments without the spaces between them.)
    keys.run("type connect");
    keys.run("key space");
    keys.run("type " + sim_port);
    std::this_thread::sleep_for(settle_time);
    wait_idle(gui, std::chrono::milliseconds(start_timeout_ms));
    const double client_cpu0 = process_cpu_seconds(client_stat);
    const double xvfb_cpu0 = process_cpu_seconds(xvfb_stat);
    const double sim_cpu0 = process_cpu_seconds(sim_stat);
    const long long read0 = proc_field(client_io, "rchar");
    const auto start = clock_type::now();
    keys.run("key Return");
    gui.reset(start);

    bool key_sent = false, key_seen = false;
    clock_type::time_point key_at;
    double key_latency_ms = -1;
    long long last_taken = 0;
    clock_type::time_point last_growth = start;
    for (;;) {
        std::this_thread::sleep_for(sample_period);
        const auto now = clock_type::now();
        gui.sample(now);
        const long long taken = proc_field(client_io, "rchar") - read0;
        if (taken < 0) {
            fail("the client went away during the flood");
            return 1;
        }
        if (!key_sent && taken >= flood_bytes / 2) {
            if (grab(x, window, line) != empty_line) {
                fail("the input line moved or changed by itself; no key latency");
                key_seen = true;
            } else {
                key_sent = keys.run("key x");
                key_at = clock_type::now();
            }
        } else if (key_sent && !key_seen) {
            if (grab(x, window, line) != empty_line) {
                key_latency_ms = seconds(clock_type::now() - key_at) * 1000.0;
                key_seen = true;
                // The wall clock of the key and of its picture, to line up with other records
                // of the run (a bus monitor, a screen reader's debug file).
                const double seen_at = wall_seconds();
                printf("key typed at %.4f, on screen at %.4f (seconds since the epoch)\n",
                       seen_at - key_latency_ms / 1000.0, seen_at);
            } else if (now - key_at > key_timeout) {
                key_seen = true; // latency stays unknown
            }
        }
        if (taken >= flood_bytes && key_seen && now - gui.last_busy_at() >= idle_after)
            break;
        if (taken != last_taken) {
            last_taken = taken;
            last_growth = now;
        } else if (taken < flood_bytes && now - last_growth > stall_timeout) {
            fail(
                "the client took %lld bytes and then nothing for %lld s", taken,
                (long long)std::chrono::duration_cast<std::chrono::seconds>(stall_timeout).count());
            return 1;
        }
        if (now - start > flood_timeout) {
            fail(
                "the flood did not end within %lld s",
                (long long)std::chrono::duration_cast<std::chrono::seconds>(flood_timeout).count());
            return 1;
        }
    }
    const double client_cpu = process_cpu_seconds(client_stat) - client_cpu0;
    const double xvfb_cpu = process_cpu_seconds(xvfb_stat) - xvfb_cpu0;
    const double sim_cpu = process_cpu_seconds(sim_stat) - sim_cpu0;
    const double peak_rss_mb = (double)proc_field(client_status, "VmHWM") / 1024.0;
    const double until_idle = seconds(gui.last_busy_at() - start);

    // The simulator's count of what it sent, escapes and tags included.
    double sent = flood_bytes;
    const std::string log = test_support::read_file(sim_log);
    const size_t at = log.find("flood of ");
    if (at != std::string::npos)
        sent = atof(log.c_str() + at + strlen("flood of "));
    const double mb = sent / bytes_per_mb;
    XCloseDisplay(x);
    close(devnull);

    printf("flood: %.2f MB (%.0f bytes) from %s\n", mb, sent, opt.sim.c_str());
    printf("client: %s\n", opt.client.c_str());
    printf("time until idle: %.3f s\n", until_idle);
    printf("throughput until idle: %.1f MB/s\n", mb / until_idle);
    printf("client CPU: %.3f s, %.4f s/MB\n", client_cpu, client_cpu / mb);
    printf("Xvfb CPU: %.3f s, %.4f s/MB\n", xvfb_cpu, xvfb_cpu / mb);
    printf("client and Xvfb CPU: %.4f s/MB\n", (client_cpu + xvfb_cpu) / mb);
    // Beside the time until idle: a simulator near it was the limit, not the client.
    printf("simulator CPU: %.3f s\n", sim_cpu);
    printf("client peak RSS: %.1f MB\n", peak_rss_mb);
    if (key_latency_ms >= 0)
        printf("key typed halfway, on screen after: %.1f ms\n", key_latency_ms);
    else
        printf("key typed halfway, on screen after: not seen\n");
    if (voice) {
        // Most lines of a flood are skipped; the voice must still have been speaking.
        const std::vector<std::string> said = voice->said();
        printf("speech: %zu messages spoken, the last \"%s\"\n", said.size(),
               said.empty() ? "" : said.back().c_str());
    }
    return key_latency_ms >= 0 ? 0 : 1;
}
