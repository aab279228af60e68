// libFuzzer target: the HTTP message processor over arbitrary responses cut into arbitrary pieces.
#include "http/vorn_http_data_processor_oline.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
void require(bool ok) {
    if (!ok)
        abort();
}

struct trace {
    std::string events;
    std::string body;
    int64_t content_length = -1;
    bool complete = false;
};

int received(void* user, vorn_http_data_processor_oline* p) {
    trace* t = (trace*)user;
    require(!t->complete);
    require(p->get_status_code() >= 200 && p->get_status_code() <= 999);
    t->content_length = p->get_content_length();
    t->events += "R" + std::to_string(p->get_status_code());
    return 1;
}
int content(void* user, vorn_http_data_processor_oline* p, const char* bytes, int n) {
    trace* t = (trace*)user;
    require(n > 0 && !t->complete);
    if (t->events.empty() || t->events.back() != 'D')
        t->events += "D";
    t->body.append(bytes, (size_t)n);
    // A stated length is never exceeded unless the body is chunked, which overrides it.
    require(p->is_chunked() || t->content_length < 0 ||
            (int64_t)t->body.size() <= t->content_length);
    return 1;
}
int complete(void* user, vorn_http_data_processor_oline*) {
    trace* t = (trace*)user;
    require(!t->complete);
    t->complete = true;
    t->events += "C";
    return 1;
}
void finished(void* user, vorn_http_data_processor_oline*) {
    ((trace*)user)->events += "F";
}

// Feeds data whole (seed 0), byte by byte (seed 1) or in pieces chosen by a small generator seeded
// from seed, then ends the connection; returns what the callbacks saw.
trace run(const uint8_t* data, size_t size, uint32_t seed, bool force_close) {
    vorn_http_data_processor_oline p;
    trace t;
    p.set_callbacks(&t, received, content, complete, finished, nullptr);
    p.set_force_close(force_close);
    require(p.start_http_GET("fuzz.example", "/a b/%c") == 1);
    char request[64];
    while (p.get_data_to_send(request, (int)sizeof request) > 0) {
    }
    size_t pos = 0;
    uint32_t x = seed;
    while (pos < size) {
        size_t n = size - pos;
        if (seed == 1) {
            n = 1;
        } else if (seed) {
            x = x * 1664525u + 1013904223u;
            const size_t piece = 1 + (x >> 16) % ((x & 0x100) ? 3 : 64);
            if (piece < n)
                n = piece;
        }
        if (p.process_received_data((const char*)data + pos, (int)n) < 0) {
            t.events += "X";
            require(p.has_failed());
            require(p.process_received_data("x", 1) == -1);
            return t;
        }
        pos += n;
    }
    const bool closed = p.connection_closed();
    require(closed == t.complete);
    t.events += closed ? "|1" : "|0";
    return t;
}

} // namespace

// The first two bytes pick the cuts and the request's close flag; the rest is the response.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint32_t seed = (uint32_t)data[0] << 8 | data[1];
    const bool force_close = data[0] & 0x80;
    const trace whole = run(data + 2, size - 2, 0, force_close);
    const trace cut = run(data + 2, size - 2, seed | 2, force_close);
    const trace bytes = run(data + 2, size - 2, 1, force_close);
    // The callbacks never depend on how the bytes arrived.
    require(whole.events == cut.events && whole.body == cut.body);
    require(whole.events == bytes.events && whole.body == bytes.body);
    return 0;
}
