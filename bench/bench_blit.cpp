// Benchmark: putting a finished back buffer on screen, through the cached native image (only the
// changed rectangle copied and sent) beside the former toolkit-bitmap path (the whole picture
// copied and converted on every draw), for a whole text pane and for one row of text, on a private
// X server whose processor time is read from /proc beside ours.
#include "bench/bench_main.h"
#include "hud/vorn_bitmap.h"
#include "hud/vorn_embedded_window.h"
#include "hud/wx_bitmap_blit.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/window.h>

namespace {

// The main text pane of a usual window, and one row of its 13-pixel text in the middle.
constexpr int pane_width = 960;
constexpr int pane_height = 650;
constexpr int row_height = 13;
constexpr int row_top = 20 * row_height;
constexpr int smoke_iterations = 3;
// Far more than a first paint takes on a loaded machine.
constexpr std::chrono::seconds paint_deadline{10};
constexpr double ms_per_s = 1000.0;

double process_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Our private X server: the child process named Xvfb (the server object keeps its id to itself).
pid_t find_xvfb() {
    DIR* d = opendir("/proc");
    if (!d)
        return -1;
    pid_t found = -1;
    while (dirent* e = readdir(d)) {
        const pid_t pid = (pid_t)atoi(e->d_name);
        if (pid <= 0)
            continue;
        char path[64], comm[64] = "";
        snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
        FILE* f = fopen(path, "r");
        if (!f)
            continue;
        int parent = 0;
        const int got = fscanf(f, "%*d (%63[^)]) %*c %d", comm, &parent);
        fclose(f);
        if (got == 2 && parent == (int)getpid() && strcmp(comm, "Xvfb") == 0) {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

pid_t xvfb_pid = -1;

// User and system time of the X server, or -1 when it cannot be read.
double xvfb_cpu_seconds() {
    if (xvfb_pid <= 0)
        return -1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)xvfb_pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    unsigned long user = 0, system = 0;
    const int got = fscanf(f, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                           &user, &system);
    fclose(f);
    return got == 2 ? (double)(user + system) / (double)sysconf(_SC_CLK_TCK) : -1;
}

// Something like a text pane: colored runs on a dark background, different on every row.
vorn_bitmap pane_picture() {
    vorn_bitmap p(pane_width, pane_height);
    const vorn_color background{16, 16, 24};
    p.Clear(&background);
    for (int y = 0; y < pane_height; y++)
        for (int x = (y * 37) % 11; x < pane_width; x += 3)
            p.SetPixel(x, y, (x * 5 + y) & 255, (x + y * 3) & 255, (x ^ y) & 255);
    return p;
}

// The panel base as the program uses it; its picture is drawn once, so a paint costs the blit.
class pane_window : public vorn_embedded_window {
  public:
    pane_window(wxWindow* parent, const vorn_bitmap& picture)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "pane"), picture(picture) {}
    void on_resize(bool recreated) override { pending |= recreated; }
    void render(vorn_bitmap* target) override {
        paints++;
        if (pending)
            target->DrawBitmap(picture, 0, 0);
        pending = false;
    }
    int paints = 0;

  private:
    const vorn_bitmap& picture;
    bool pending = true;
};

// The former paint: the whole picture through the toolkit bitmap on every paint.
class bitmap_path_window : public wxWindow {
  public:
    bitmap_path_window(wxWindow* parent, const vorn_bitmap& picture)
        : wxWindow(parent, wxID_ANY), picture(picture) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            paints++;
            blitter.blit_through_bitmap(dc, this->picture, 0, 0);
        });
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    }
    int paints = 0;

  private:
    const vorn_bitmap& picture;
    bitmap_blitter blitter;
};

wxGUIEventLoop* loop = nullptr;
const vorn_bitmap* picture = nullptr;

void pump_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + paint_deadline;
    while (!done() && std::chrono::steady_clock::now() < end) {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// One repaint of area per iteration, painted at once (Update) the way the toolkit paints on its
// own; each Update first waits for the X server to finish the previous one, so the wall time
// holds the server's work too.
template <class window_type> void screen_blit(benchmark::State& state, const wxRect& area) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "blit", wxPoint(0, 0),
                                 wxSize(pane_width + 40, pane_height + 60));
    window_type* w = new window_type(frame, *picture);
    frame->Show();
    if constexpr (std::is_base_of_v<vorn_embedded_window, window_type>)
        w->set_geometry(0, 0, pane_width, pane_height);
    else
        w->SetSize(0, 0, pane_width, pane_height);
    pump_until([&] { return w->paints > 0; });
    if (w->paints == 0) {
        state.SkipWithError("the window was never painted");
        frame->Destroy();
        return;
    }
    w->Refresh(false);
    w->Update();

    const int paints_before = w->paints;
    const double x0 = xvfb_cpu_seconds(), c0 = process_cpu_seconds(), w0 = wall_seconds();
    for (auto _ : state) {
        w->Refresh(false, &area);
        w->Update();
    }
    w->Update(); // waits for the server to finish the last one
    const double wall = wall_seconds() - w0, cpu = process_cpu_seconds() - c0;
    const double x1 = xvfb_cpu_seconds();
    const double n = (double)state.iterations();
    state.counters["wall_ms_per_blit"] = wall * ms_per_s / n;
    state.counters["client_cpu_ms_per_blit"] = cpu * ms_per_s / n;
    if (x0 >= 0 && x1 >= 0)
        state.counters["xserver_cpu_ms_per_blit"] = (x1 - x0) * ms_per_s / n;
    // Must be 1: otherwise the loop measured something other than one paint per repaint.
    state.counters["paints_per_blit"] = (double)(w->paints - paints_before) / n;
    state.counters["rows"] = area.height;
    frame->Destroy();
    pump_until([&] { return !wxTheApp->IsScheduledForDestruction(frame); });
}

const wxRect whole_pane(0, 0, pane_width, pane_height);
const wxRect one_row(0, row_top, pane_width, row_height);

void BM_screen_native_full(benchmark::State& state) {
    screen_blit<pane_window>(state, whole_pane);
}
void BM_screen_native_row(benchmark::State& state) {
    screen_blit<pane_window>(state, one_row);
}
void BM_screen_bitmap_full(benchmark::State& state) {
    screen_blit<bitmap_path_window>(state, whole_pane);
}
void BM_screen_bitmap_row(benchmark::State& state) {
    screen_blit<bitmap_path_window>(state, one_row);
}

// The copy steps alone, without the X server: the copy into the native image of the area
// against the whole picture's conversion into the toolkit bitmap, beside a memcpy of the area's
// bytes.
void convert_native(benchmark::State& state, const wxRect& area) {
    bitmap_blitter blitter;
    for (auto _ : state) {
        blitter.update(*picture, area);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * area.width * area.height * 4);
}
void BM_copy_native_full(benchmark::State& state) {
    convert_native(state, whole_pane);
}
void BM_copy_native_row(benchmark::State& state) {
    convert_native(state, one_row);
}
void BM_copy_bitmap_whole_picture(benchmark::State& state) {
    bitmap_blitter blitter;
    for (auto _ : state) {
        blitter.update_bitmap(*picture);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * pane_width * pane_height * 4);
}
void BM_memcpy_full(benchmark::State& state) {
    std::vector<uint8_t> to((size_t)pane_width * pane_height * 4);
    for (auto _ : state) {
        memcpy(to.data(), picture->data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)to.size());
}

void register_all() {
    auto add = [](const char* name, void (*fn)(benchmark::State&), bool screen) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, fn);
        if (smoke)
            b->Iterations(smoke_iterations);
        if (screen)
            b->Unit(benchmark::kMillisecond)->UseRealTime();
        else
            b->Unit(benchmark::kMicrosecond);
    };
    add("BM_screen_native_full", BM_screen_native_full, true);
    add("BM_screen_bitmap_full", BM_screen_bitmap_full, true);
    add("BM_screen_native_row", BM_screen_native_row, true);
    add("BM_screen_bitmap_row", BM_screen_bitmap_row, true);
    add("BM_copy_native_full", BM_copy_native_full, false);
    add("BM_copy_native_row", BM_copy_native_row, false);
    add("BM_copy_bitmap_whole_picture", BM_copy_bitmap_whole_picture, false);
    add("BM_memcpy_full", BM_memcpy_full, false);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--smoke") == 0)
            smoke = true;
    register_all();
    // Listing the benchmarks needs no display.
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "--benchmark_list_tests", 22) == 0)
            return run_benchmarks(argc, argv);

    std::unique_ptr<test_support::xvfb_server> x(new test_support::xvfb_server);
    if (!x->ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    xvfb_pid = find_xvfb();
    if (xvfb_pid <= 0)
        fprintf(stderr, "the X server's process was not found: no server time reported\n");
    setenv("DISPLAY", x->display_name().c_str(), 1);
    wxApp::SetInstance(new wxApp);
    int wx_argc = 1;
    char* wx_argv[] = {argv[0], nullptr};
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "the toolkit did not start on %s\n", x->display_name().c_str());
        return 1;
    }
    int result = 0;
    {
        const vorn_bitmap pane = pane_picture();
        picture = &pane;
        wxGUIEventLoop event_loop;
        wxEventLoopActivator active(&event_loop);
        loop = &event_loop;
        result = run_benchmarks(argc, argv);
        loop = nullptr;
        picture = nullptr;
    }
    wxEntryCleanup();
    return result;
}
