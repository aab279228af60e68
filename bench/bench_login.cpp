// Benchmark: a burst of "login" tags through the real main window on a private X server: stream
// decoder, dispatcher, the login switch with the real fonts, the main text window holding a long
// scrollback and the input line; beside one login that really changes the text font.
#include "app/vorn_mw.h"
#include "bench/bench_main.h"
#include "config/dconfig.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "hud/pictures.h"
#include "hud/themes.h"
#include "hud/vorn_font.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"
#include "text/vorn_main_window.h"
#include "util/debug_log.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/init.h>

namespace {

// Scrollback held in the main text window while the logins arrive.
constexpr int held_lines = 100000;
constexpr int held_smoke_lines = 2000;
// Login tags for one name in one read of the socket.
constexpr int burst_logins = 500;
constexpr int burst_smoke_logins = 20;
// The socket hands the decoder chunks of this size while the scrollback is filled.
constexpr size_t fill_chunk_bytes = 10000;
// The two characters of the font-change case differ in text font size only.
constexpr int small_points = 8;
constexpr int large_points = 10;
constexpr double ms_per_s = 1000.0;

// Time the calling (GUI) thread spent on the processor: X round trips and a busy neighbour on the
// machine do not count, which makes this the steadier figure; wall time is reported beside it.
double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string login_tag(const char* name) {
    return std::string(";slogin;") + name + ";elogin;";
}

// The store keeps a pointer to it for the rest of the process, as in the program.
wx_config_fonts font_bridge;

// The program's start-up as far as the main window needs it, without a configuration directory
// (nothing is read or written), and the main window built the way the application builds it. The
// event loop never runs: the main window's timers (and with them its connection attempt) stay
// quiet, and everything measured here happens inside process_socket_data.
class login_world {
  public:
    login_world() {
        create_themes();
        decode_builtin_pictures();
        create_global_fonts();
        DConfig& store = DConfig::get();
        store.set_directory("");
        store.attach(nullptr, &font_bridge);
        store.setup_default_config("");
        store.apply_font();
        mw = new vorn_mw("Mire Vale", wxDefaultPosition, wxSize(984, 728), audio);
        store.attach(&mw->settings(), &font_bridge);
        mw->Show(true);
        fill(smoke ? held_smoke_lines : held_lines);

        // The characters, made by their first login; the last one logged in is Bob.
        for (const char* name : {"Small", "Large", "Bob"})
            feed(login_tag(name));
        set_font_size("Small", small_points);
        set_font_size("Large", large_points);
    }
    // The toolkit's clean-up deletes the window.
    ~login_world() { mw->Destroy(); }

    // Sounds stay on without opening the machine's audio device.
    fake_audio_device audio_device;
    audio_engine audio{audio_device};

    void feed(const std::string& bytes) {
        mw->process_socket_data(bytes.data(), (int)bytes.size());
    }

    vorn_text_model& model() { return mw->parts().main_text_window->text_control().model(); }
    // Glyph generations of the three fonts, summed: any rebuild changes it.
    uint64_t glyph_generations() const {
        return text_font->glyphs().generation() + small_font->glyphs().generation() +
               panel_font->glyphs().generation();
    }

  private:
    void fill(int lines) {
        std::string text;
        for (int n = 0; n < lines; n++) {
            char line[128];
            snprintf(line, sizeof line,
                     "\x1b[0;3%dmLine %d of the scrollback, held while the logins arrive.\r\n",
                     n % 7 + 1, n);
            text += line;
            if (text.size() >= fill_chunk_bytes) {
                feed(text);
                text.clear();
            }
        }
        feed(text);
    }
    void set_font_size(const char* name, int points) {
        for (const auto& cfg : DConfig::get().all())
            if (cfg->name == name)
                cfg->font_size = points;
    }

    vorn_mw* mw = nullptr;
};

login_world* world = nullptr;
// Wall milliseconds of one login that changes the font, for the burst's ratio when both ran.
double one_change_ms = 0;

// Logins that switch between two characters whose text fonts differ: every one rebuilds the text
// font's glyphs and rewraps the whole scrollback, as it must.
void BM_login_font_change(benchmark::State& state) {
    const std::string to_large = login_tag("Large"), to_small = login_tag("Small");
    double wall = 0, cpu = 0;
    long logins = 0;
    const long rewraps_before = world->model().rewrap_count();
    for (auto _ : state) {
        const double w0 = wall_seconds(), c0 = thread_cpu_seconds();
        world->feed(to_large);
        world->feed(to_small);
        cpu += thread_cpu_seconds() - c0;
        const double spent = wall_seconds() - w0;
        wall += spent;
        state.SetIterationTime(spent);
        logins += 2;
    }
    one_change_ms = wall * ms_per_s / (double)logins;
    state.counters["wall_ms_per_login"] = one_change_ms;
    state.counters["cpu_ms_per_login"] = cpu * ms_per_s / (double)logins;
    state.counters["rewraps_per_login"] =
        (double)(world->model().rewrap_count() - rewraps_before) / (double)logins;
    state.counters["lines_held"] = world->model().current_line();
}

// One read that carries a burst of logins for the character already logged in.
void BM_login_burst_same_name(benchmark::State& state) {
    std::string chunk;
    const int count = smoke ? burst_smoke_logins : burst_logins;
    for (int i = 0; i < count; i++)
        chunk += login_tag("Bob");
    world->feed(login_tag("Bob")); // after the font-change case: Bob's fonts are back
    double wall = 0, cpu = 0;
    long rewraps = 0, glyph_changes = 0;
    for (auto _ : state) {
        const long rewraps_before = world->model().rewrap_count();
        const uint64_t glyphs_before = world->glyph_generations();
        const double w0 = wall_seconds(), c0 = thread_cpu_seconds();
        world->feed(chunk);
        cpu += thread_cpu_seconds() - c0;
        const double spent = wall_seconds() - w0;
        wall += spent;
        state.SetIterationTime(spent);
        rewraps += world->model().rewrap_count() - rewraps_before;
        glyph_changes += world->glyph_generations() != glyphs_before;
    }
    const double n = (double)state.iterations();
    state.counters["logins"] = count;
    state.counters["wall_ms_per_burst"] = wall * ms_per_s / n;
    state.counters["cpu_ms_per_burst"] = cpu * ms_per_s / n;
    state.counters["rewraps_per_burst"] = (double)rewraps / n;
    state.counters["bursts_that_rebuilt_glyphs"] = (double)glyph_changes / n;
    // How many font-changing logins the whole burst costs.
    if (one_change_ms > 0)
        state.counters["x_one_change"] = wall * ms_per_s / n / one_change_ms;
    state.counters["lines_held"] = world->model().current_line();
}

BENCHMARK(BM_login_font_change)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_login_burst_same_name)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Listing the benchmarks needs no display.
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "--benchmark_list_tests", 22) == 0)
            return run_benchmarks(argc, argv);
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--smoke") == 0)
            smoke = true;

    test_support::temp_dir dir;
    const std::string log = dir.path() + "/log.txt";
    vorn_client_set_debug_logfile_name(log.c_str());
    std::unique_ptr<test_support::xvfb_server> x(new test_support::xvfb_server);
    if (!x->ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", x->display_name().c_str(), 1);
    wxApp::SetInstance(new wxApp);
    int wx_argc = 1;
    char* wx_argv[] = {argv[0], nullptr};
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "the toolkit did not start on %s\n", x->display_name().c_str());
        return 1;
    }
    world = new login_world;
    const int result = run_benchmarks(argc, argv);
    delete world;
    world = nullptr;
    wxEntryCleanup();
    vorn_client_debug_logfile_close();
    return result;
}
