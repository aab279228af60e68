// Benchmark: what one tick of the main window costs when nothing happens. The real main window on
// a private X server, logged in over TLS to the simulator's quiet game (which sends nothing
// unasked), with the panels a session fills: the tick's handler alone, in processor time of the
// GUI thread per tick, without and with a screen reader's objects made; and the event loop left
// running on its own for a while, everything a tick wakes included, per tick (also with the
// toolkit's idle and update-UI events sent only where asked for): the tick rests there once
// nothing is left to do, so that run shows what the loop costs between a session's events.
#include "app/vorn_mw.h"
#include "bench/bench_main.h"
#include "config/dconfig.h"
#include "config/wx_config_fonts.h"
#include "hud/fonts.h"
#include "hud/pictures.h"
#include "hud/themes.h"
#include "hud/vorn_accessible.h"
#include "net/ssl_context.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"
#include "util/debug_log.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#ifndef BENCH_SIM_BINARY
#define BENCH_SIM_BINARY "kestrel-sim"
#endif

namespace {

// Ticks of the handler per measurement.
constexpr int handler_ticks = 5000;
constexpr int handler_smoke_ticks = 50;
// The event loop left alone this long per measurement.
constexpr int loop_ms = 3000;
constexpr int loop_smoke_ms = 200;
constexpr int start_timeout_ms = 20000;
constexpr double us_per_s = 1e6;

double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The store keeps a pointer to it for the rest of the process, as in the program.
wx_config_fonts font_bridge;

// The program's start-up as far as the main window needs it, without a configuration directory,
// and the main window logged in to the quiet game.
class idle_world {
  public:
    idle_world() {
        // The stand-in device's callback runs on a thread of its own as a sound card's does, so
        // the stream rests after its silence and the tick with it, as in the program.
        audio_device.threaded = true;
        create_themes();
        decode_builtin_pictures();
        create_global_fonts();
        DConfig& store = DConfig::get();
        store.set_directory("");
        store.attach(nullptr, &font_bridge);
        store.setup_default_config("");
        store.create_default_uuid(); // the greeting names the client by it
        store.apply_font();
        mw = new vorn_mw("Mire Vale", wxDefaultPosition, wxSize(984, 728), audio);
        store.attach(&mw->settings(), &font_bridge);
        mw->Show(true);
        tick_timer = std::make_unique<wxTimer>(mw, vorn_mw::main_tick_id);
    }
    ~idle_world() {
        tick_timer.reset();
        mw->Destroy();
        test_support::stop_process(sim);
    }

    // The simulator's quiet game on a free port, and the main window connected to it; true once
    // the login is through and the client has settled.
    bool log_in() {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        sim = test_support::spawn({BENCH_SIM_BINARY, "--port", "0", "--scenario", "quiet"},
                                  test_support::environment_with({}), "", out[1]);
        close(out[1]);
        std::string line;
        const bool up = test_support::read_line(out[0], start_timeout_ms, &line) &&
                        line.find("listening") != std::string::npos;
        close(out[0]);
        if (!up)
            return false;
        // The first tick's own connection, to the built-in port where nothing listens, is over
        // first.
        run_loop_for(300);
        mw->socket_connect(atoi(line.substr(line.rfind(' ') + 1).c_str()));
        const bool in = run_loop_until(
            [this] { return mw->GetTitle().StartsWith("Mire Vale - Player"); }, start_timeout_ms);
        // The login's panels painted, the first layout report out.
        run_loop_for(1000);
        return in;
    }

    // One tick of the main window, as its timer delivers it.
    void tick() {
        wxTimerEvent event(*tick_timer);
        mw->ProcessWindowEvent(event);
    }

    // Runs the event loop (the main window's own timers included) for ms milliseconds; returns
    // how many ticks the main tick timer gave meanwhile (counted by a handler before the window's).
    long run_loop_for(int ms) {
        long ticks = 0;
        const auto count = [&ticks](wxTimerEvent& event) {
            if (event.GetId() == vorn_mw::main_tick_id)
                ticks++;
            event.Skip();
        };
        mw->Bind(wxEVT_TIMER, count);
        // The toolkit's own loop, as the program runs it, until a one-shot timer ends it.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        end.StartOnce(ms);
        loop.Run();
        mw->Unbind(wxEVT_TIMER, count);
        return ticks;
    }

    // Makes the accessible object of every window, as a screen reader asking for the tree does.
    void make_accessible_objects() { make_objects(mw); }

    vorn_mw* mw = nullptr;

  private:
    bool run_loop_until(const std::function<bool()>& done, int timeout_ms) {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (loop.Pending())
                loop.Dispatch();
            else if (!loop.ProcessIdle())
                loop.DispatchTimeout(5);
        }
        return true;
    }
    void make_objects(wxWindow* w) {
        if (GtkWidget* widget = w->GetHandle())
            gtk_widget_get_accessible(widget);
        for (wxWindow* child : w->GetChildren())
            make_objects(child);
    }

    // Sounds stay on without opening the machine's audio device.
    fake_audio_device audio_device;
    audio_engine audio{audio_device};
    std::unique_ptr<wxTimer> tick_timer;
    pid_t sim = -1;
};

idle_world* world = nullptr;

void handler_ticks_measured(benchmark::State& state) {
    const int ticks = smoke ? handler_smoke_ticks : handler_ticks;
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = thread_cpu_seconds();
        for (int i = 0; i < ticks; i++)
            world->tick();
        const double spent = thread_cpu_seconds() - c0;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cpu_us_per_tick"] = cpu * us_per_s / (double)(ticks * state.iterations());
    state.counters["accessible_objects"] = accessible_object_count();
}

// The tick's handler alone, no screen reader reading.
void BM_idle_tick_handler(benchmark::State& state) {
    handler_ticks_measured(state);
}

// The same with every window's accessible object made, as while Orca reads the window.
void BM_idle_tick_handler_screen_reader(benchmark::State& state) {
    world->make_accessible_objects();
    handler_ticks_measured(state);
}

// The event loop with the program's own timers: each tick's wake-up, the toolkit's idle handling
// that follows it and the handler, in processor time of the GUI thread per tick given.
void BM_idle_event_loop(benchmark::State& state) {
    const int ms = smoke ? loop_smoke_ms : loop_ms;
    double cpu = 0;
    long ticks = 0;
    for (auto _ : state) {
        const double c0 = thread_cpu_seconds();
        ticks += world->run_loop_for(ms);
        const double spent = thread_cpu_seconds() - c0;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["ticks_per_s"] = (double)ticks * 1000.0 / (double)(ms * state.iterations());
    state.counters["cpu_us_per_tick"] = ticks ? cpu * us_per_s / (double)ticks : 0;
    state.counters["cpu_percent"] = cpu * 100.0 * 1000.0 / (double)(ms * state.iterations());
}

// The same with the toolkit's idle and update-UI events sent only to windows that ask for them
// (the program binds neither): what each wake-up costs when the toolkit walks no window for them.
void BM_idle_event_loop_events_only_where_asked(benchmark::State& state) {
    const wxIdleMode idle = wxIdleEvent::GetMode();
    const wxUpdateUIMode update = wxUpdateUIEvent::GetMode();
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    BM_idle_event_loop(state);
    wxIdleEvent::SetMode(idle);
    wxUpdateUIEvent::SetMode(update);
}

BENCHMARK(BM_idle_tick_handler)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_event_loop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_event_loop_events_only_where_asked)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_idle_tick_handler_screen_reader)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Listing the benchmarks needs no display.
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "--benchmark_list_tests", 22) == 0)
            return run_benchmarks(argc, argv);

    test_support::temp_dir dir;
    const std::string log = dir.path() + "/log.txt";
    vorn_client_set_debug_logfile_name(log.c_str());
    std::unique_ptr<test_support::xvfb_server> x(new test_support::xvfb_server);
    if (!x->ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", x->display_name().c_str(), 1);
    // The toolkit's accessibility stays in the process: no bus is reached.
    setenv("NO_AT_BRIDGE", "1", 1);
    wxApp::SetInstance(new wxApp);
    int wx_argc = 1;
    char* wx_argv[] = {argv[0], nullptr};
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "the toolkit did not start on %s\n", x->display_name().c_str());
        return 1;
    }
    if (!init_ssl()) {
        fprintf(stderr, "TLS did not start\n");
        return 1;
    }
    world = new idle_world;
    if (!world->log_in()) {
        fprintf(stderr, "the main window never logged in to the simulator\n");
        return 1;
    }
    const int result = run_benchmarks(argc, argv);
    delete world;
    world = nullptr;
    wxEntryCleanup();
    vorn_client_debug_logfile_close();
    return result;
}
