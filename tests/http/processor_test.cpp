// Tests of the HTTP message processor: the request bytes, responses fed whole, byte by byte and
// split at every offset, the fatal cases, the limits and what a close means.
#include "http/vorn_http_data_processor_oline.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the callbacks as one trace: R(status,length) message received, D body bytes (consecutive
// pieces merged, so the trace does not depend on how the input was split), C message complete,
// F connection finished, X a fatal result of a feed, then "|closed=N" when the connection ends
// (after whatever the close itself called).
struct recorder {
    // Where the callbacks write: trace collects the markers and body collects every content byte.
    // Each refuse flag makes its callback return 0.
    std::string trace;
    std::string body;
    bool refuse_message = false;
    bool refuse_content = false;
    bool refuse_complete = false;

    // Records the status and the content length the processor reports at that point. Going by the
    // traces, the length is -1 when none was announced or the body is chunked.
    static int received(void* user, vorn_http_data_processor_oline* p) {
        recorder* r = (recorder*)user;
        r->trace += "R(" + std::to_string(p->get_status_code()) + "," +
                    std::to_string(p->get_content_length()) + ")";
        return r->refuse_message ? 0 : 1;
    }
    // Adds a D only when the trace does not already end in one, so any number of consecutive
    // pieces shows as a single D.
    static int content(void* user, vorn_http_data_processor_oline*, const char* bytes, int n) {
        recorder* r = (recorder*)user;
        if (r->trace.empty() || r->trace.back() != 'D')
            r->trace += "D";
        r->body.append(bytes, (size_t)n);
        return r->refuse_content ? 0 : 1;
    }
    // Records the end of a message; returning 0 refuses it.
    static int complete(void* user, vorn_http_data_processor_oline*) {
        recorder* r = (recorder*)user;
        r->trace += "C";
        return r->refuse_complete ? 0 : 1;
    }
    // Returns nothing, so this is the one callback that cannot refuse.
    static void finished(void* user, vorn_http_data_processor_oline*) {
        ((recorder*)user)->trace += "F";
    }
    // Records T and returns -1. No expected trace in these tests contains a T.
    static int transmit(void* user, vorn_http_data_processor_oline*, char*, int) {
        ((recorder*)user)->trace += "T";
        return -1;
    }

    // The callbacks go to set_callbacks in this order, with this recorder as the user pointer for
    // each.
    void install(vorn_http_data_processor_oline& p) {
        p.set_callbacks(this, received, content, complete, finished, transmit);
    }
};

// Starts a GET as the downloader does, then feeds response in the pieces given by cuts (offsets
// where a new piece starts); with close, ends the connection afterwards.
std::string run(const std::string& response, const std::vector<size_t>& cuts, bool close,
                std::string* body = nullptr, recorder* prepared = nullptr) {
    // Each run uses a fresh processor. force_close adds "Connection: close" to the request, and
    // the GET must start before any response bytes are taken.
    vorn_http_data_processor_oline p;
    recorder local;
    // A test that needs refusals passes its own recorder; otherwise a local one records the run.
    recorder& r = prepared ? *prepared : local;
    r.install(p);
    p.set_force_close(true);
    EXPECT_EQ(1, p.start_http_GET("h", "/"));
    size_t from = 0;
    bool failed = false;
    // The response length is appended as a last end, so every byte is fed. A cut below the current
    // start is skipped. Worked: cuts {5, 3} on 10 bytes feed 0 to 5, skip 3, then feed 5 to 10.
    std::vector<size_t> ends(cuts);
    ends.push_back(response.size());
    for (size_t end : ends) {
        if (end < from)
            continue;
        // A negative result is fatal. The run stops feeding and never closes, so fatal traces end
        // in X with no "|closed=".
        if (p.process_received_data(response.data() + from, (int)(end - from)) < 0) {
            r.trace += "X";
            failed = true;
            break;
        }
        from = end;
    }
    if (close && !failed) {
        const int closed = p.connection_closed(); // may add C and F first
        // The traces show 1 when the close completed a whole message and 0 otherwise.
        r.trace += "|closed=" + std::to_string(closed);
    }
    if (body)
        *body = r.body;
    return r.trace;
}

// The trace fed whole; the test fails when byte by byte or any split into two differs.
std::string run_all_splits(const std::string& response, bool close, std::string* body = nullptr) {
    // Every trace must match the trace fed whole. Worked: a 30-byte response takes 31 runs, namely
    // whole, byte by byte, and 29 runs split into two pieces.
    std::string whole_body;
    const std::string whole = run(response, {}, close, &whole_body);
    std::vector<size_t> every;
    // Cuts at every offset from 1 to size-1 make each piece one byte long.
    for (size_t i = 1; i < response.size(); i++)
        every.push_back(i);
    std::string split_body;
    EXPECT_EQ(whole, run(response, every, close, &split_body)) << "byte by byte: " << response;
    EXPECT_EQ(whole_body, split_body);
    for (size_t i = 1; i < response.size(); i++) {
        EXPECT_EQ(whole, run(response, {i}, close, &split_body)) << "split at " << i;
        EXPECT_EQ(whole_body, split_body) << "split at " << i;
    }
    if (body)
        *body = whole_body;
    return whole;
}

// The rows fix the request shape: the path escaped, then Host, Content-Length: 0 and
// Accept-Encoding: identity, with Connection: close only under force_close. An empty path is sent
// as "/".
TEST(HttpRequest, GetIsComposedByteForByte) {
    struct {
        const char* path;
        bool force_close;
        const char* request;
    } cases[] = {
        {"/a b", true,
         "GET /a%20b HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\nAccept-Encoding: "
         "identity\r\nConnection: close\r\n\r\n"},
        {"/a b", false,
         "GET /a%20b HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\nAccept-Encoding: "
         "identity\r\n\r\n"},
        {"", true,
         "GET / HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\nAccept-Encoding: "
         "identity\r\nConnection: close\r\n\r\n"},
        // "%" stays; control bytes, DEL and bytes above 126 are escaped in lower case.
        {"/%7e\x7f\x80\xff\r\n\t~!", true,
         "GET /%7e%7f%80%ff%0d%0a%09~! HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\n"
         "Accept-Encoding: identity\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& c : cases) {
        vorn_http_data_processor_oline p;
        p.set_force_close(c.force_close);
        ASSERT_EQ(1, p.start_http_GET("H", c.path));
        std::string sent;
        char buffer[7]; // a small buffer shows the request is handed out in order
        int n;
        // get_data_to_send returns the count copied and 0 once everything has been handed out.
        // After that, a zero-length buffer gets -1.
        while ((n = p.get_data_to_send(buffer, (int)sizeof buffer)) > 0)
            sent.append(buffer, (size_t)n);
        EXPECT_EQ(0, n);
        EXPECT_EQ(c.request, sent);
        EXPECT_EQ(-1, p.get_data_to_send(buffer, 0));
    }

    // A null path also becomes "/", and the first 16 bytes are exactly the request line.
    vorn_http_data_processor_oline p;
    EXPECT_EQ(1, p.start_http_GET("H", nullptr));
    char buffer[64];
    ASSERT_EQ(16, p.get_data_to_send(buffer, 16));
    EXPECT_EQ("GET / HTTP/1.1\r\n", std::string(buffer, 16));
}

// A second GET is refused while the first exchange is still open. log_capture collects the logged
// text that is searched at the end.
TEST(HttpRequest, RefusedWhileUnfinishedOrUnsafe) {
    log_capture log;
    vorn_http_data_processor_oline p;
    p.set_force_close(true);
    ASSERT_EQ(1, p.start_http_GET("H", "/"));
    EXPECT_EQ(0, p.start_http_GET("H", "/")) << "the first exchange waits for its close";

    // A host with a line end or blank would add header lines of its own.
    for (const char* host : {"h\r\nX-Evil: 1", "h x", "", static_cast<const char*>(nullptr)}) {
        // A refused host leaves nothing queued, so get_data_to_send returns 0.
        vorn_http_data_processor_oline q;
        EXPECT_EQ(0, q.start_http_GET(host, "/")) << (host ? host : "(null)");
        char buffer[8];
        EXPECT_EQ(0, q.get_data_to_send(buffer, 8));
    }
    // A request that does not fit the buffer is refused rather than sent without its end.
    vorn_http_data_processor_oline q;
    q.set_force_close(true);
    // Each space escapes to %20. Worked: 3000 spaces become 9000 bytes and are refused, while 5000
    // plain letters fit. The same processor then starts a GET, so a refusal does not block a later
    // request.
    EXPECT_EQ(0, q.start_http_GET("H", std::string(3000, ' ').c_str()));
    EXPECT_EQ(1, q.start_http_GET("H", std::string(5000, 'a').c_str()));
    EXPECT_NE(std::string::npos, log.text().find("request too long"));
}

// Each response runs whole, byte by byte and split at every offset. The rows pin that
// "Content-Length:3" without a space counts as another header, that chunked is found anywhere in
// Transfer-Encoding in any case, that 204 and 304 carry no body, and that CR, LF and LF CR all end
// lines.
TEST(HttpResponse, CallbacksDoNotDependOnHowBytesArrive) {
    struct {
        const char* name;
        std::string response;
        bool close;
        const char* trace;
        std::string body;
    } cases[] = {
        {"known length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "R(200,5)DCF",
         "hello"},
        {"lower-case header name and bytes after the message",
         "HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabcHTTP/1.1 500 No\r\n\r\n", false,
         "R(200,3)DCF", "abc"},
        {"Content-Length:3 is another header; the body runs to the close",
         "HTTP/1.1 200 OK\r\nContent-Length:3\r\n\r\nabcdef", true, "R(200,-1)DCF|closed=1",
         "abcdef"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false, "R(200,-1)DCF", "hello"},
        {"chunks with extensions, upper-case hex and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
         "5;name=x\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n 0 \r\nTrailer: v\r\n\r\n"
         "junk",
         false, "R(200,-1)DCF", "helloabcdefghijklmnopqrstuvwxyz"},
        {"204 ignores its Content-Length",
         "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"
         "hello",
         false, "R(204,5)CF", ""},
        {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false, "R(304,9)CF", ""},
        {"Content-Length: 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, "R(200,0)CF",
         ""},
        {"interim 100 and 102 are skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, "R(200,2)DCF", "ok"},
        {"empty lines before the start line",
         "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", false, "R(200,1)DCF", "z"},
        {"the same length twice",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", false,
         "R(200,2)DCF", "ab"},
        {"lone LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", false, "R(200,2)DCF",
         "hi"},
        {"LF CR line ends", "HTTP/1.1 200 OK\n\rContent-Length: 2\n\r\n\rhi", false, "R(200,2)DCF",
         "hi"},
        {"lone CR line ends", "HTTP/1.1 200 OK\rContent-Length: 2\r\rhi", false, "R(200,2)DCF",
         "hi"},
        {"a lone line end ending the head waits for the next byte or the close",
         "HTTP/1.1 200 OK\nContent-Length: 0\n\n", true, "R(200,0)CF|closed=1", ""},
        {"HTTP/1.0 without a length reads to the close", "HTTP/1.0 200 OK\r\n\r\nabc", true,
         "R(200,-1)DCF|closed=1", "abc"},
        {"HTTP/1.0 with chunked has no body of its own when the length is 0",
         "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 0\r\n\r\n", false,
         "R(200,0)CF", ""},
        {"an unknown transfer-encoding on HTTP/1.1 with length 0",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 0\r\n\r\n", false,
         "R(200,0)CF", ""},
        {"404 with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", false,
         "R(404,4)DCF", "nope"},
        {"bad optional headers are ignored",
         "HTTP/1.1 200 OK\r\nContent-Type:\r\nConnection:\r\nTransfer-Encoding:\r\nExpect: x\r\n"
         "Host:\r\nConnection: keep-alive, upgrade\r\nX-Other\r\nContent-Length: 1\r\n\r\n!",
         false, "R(200,1)DCF", "!"},
    };
    // SCOPED_TRACE names the case, since run_all_splits makes many runs per case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        EXPECT_EQ(c.trace, run_all_splits(c.response, c.close, &body));
        EXPECT_EQ(c.body, body);
    }
}

// A fault in the head gives X before any R; a fault in a chunked body comes after R. Worked
// limits: 4294967496 is 2^32+200 and 4294967301 is 2^32+5, so neither may wrap into a valid value.
// Lengths of 2^31 and chunk size 80000000 (hex 2^31) are rejected.
TEST(HttpResponse, FatalCases) {
    const std::string ok_head = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok_head + "Transfer-Encoding: chunked\r\n\r\n";
    struct {
        const char* name;
        std::string response;
        const char* trace;
        const char* logged;
    } cases[] = {
        {"status line without reason", "HTTP/1.1 200\r\n\r\n", "X",
         "Warning in vorn_http_data_processor_oline::header_line_parse(), failed to parse response "
         "line 'HTTP/1.1 200'."},
        {"status not a number", "HTTP/1.1 abc OK\r\n\r\n", "X", "failed to parse response line"},
        {"status out of 32 bits", "HTTP/1.1 4294967496 OK\r\n\r\n", "X",
         "failed to parse response line"},
        {"status below 100", "HTTP/1.1 99 OK\r\n\r\n", "X", "failed to parse response line"},
        {"status above 999", "HTTP/1.1 1000 OK\r\n\r\n", "X", "failed to parse response line"},
        {"signed status", "HTTP/1.1 +200 OK\r\n\r\n", "X", "failed to parse response line"},
        {"no status line, two words", "Content-Type: text/plain\r\n\r\n", "X",
         "failed to parse response line"},
        {"no status line, three words", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "X",
         "header block ended without a status line"},
        {"Content-Length -4", ok_head + "Content-Length: -4\r\n\r\n", "X",
         "Warning in vorn_http_data_processor_oline::header_line_parse(), got bad content length, "
         "line: Content-Length: -4"},
        {"Content-Length past 32 bits", ok_head + "Content-Length: 4294967301\r\n\r\n", "X",
         "got bad content length"},
        {"Content-Length 2^31", ok_head + "Content-Length: 2147483648\r\n\r\n", "X",
         "got bad content length"},
        {"Content-Length with letters", ok_head + "Content-Length: 5x\r\n\r\n", "X",
         "got bad content length"},
        {"Content-Length without value", ok_head + "Content-Length:\r\n\r\n", "X",
         "got bad content length"},
        {"two different lengths", ok_head + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", "X",
         "got conflicting content length"},
        {"chunk ffffffff", chunked + "ffffffff\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk 80000000", chunked + "80000000\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk -5", chunked + "-5\r\nhello\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk +5", chunked + "+5\r\nhello\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk size missing", chunked + "\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk size not hex", chunked + "zz\r\n", "R(200,-1)X", "bad chunk size line"},
        {"chunk longer than announced", chunked + "3\r\nabcd\r\n", "R(200,-1)DX",
         "chunk data not followed by an empty line"},
    };
    // A fresh log_capture for each case means the search sees only that case's messages. close is
    // asked for, but runs that reach X skip it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture case_log;
        EXPECT_EQ(c.trace, run_all_splits(c.response, true));
        EXPECT_NE(std::string::npos, case_log.text().find(c.logged)) << case_log.text();
    }
}

// After one -1, every later call fails. A good response still gives -1, a close gives 0, a send
// gives -1 and a new GET gives 0. The trace stays empty because the head failed before any R.
TEST(HttpResponse, FailedProcessorStaysFailed) {
    vorn_http_data_processor_oline p;
    recorder r;
    r.install(p);
    p.set_force_close(true);
    ASSERT_EQ(1, p.start_http_GET("h", "/"));
    const std::string bad = "HTTP/1.1 200\r\n";
    EXPECT_EQ(-1, p.process_received_data(bad.data(), (int)bad.size()));
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(-1, p.process_received_data(good.data(), (int)good.size()));
    EXPECT_EQ(0, p.connection_closed());
    char buffer[8];
    EXPECT_EQ(-1, p.get_data_to_send(buffer, 8));
    EXPECT_EQ(0, p.start_http_GET("h", "/"));
    EXPECT_EQ("", r.trace);
}

// A refusal stops the run at the callback that refused, so the trace ends there in X. Even when
// completion is refused, F is never called.
TEST(HttpResponse, CallbackRefusalIsFatal) {
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    recorder refuse_message;
    refuse_message.refuse_message = true;
    EXPECT_EQ("R(200,3)X", run(response, {}, true, nullptr, &refuse_message));
    recorder refuse_content;
    refuse_content.refuse_content = true;
    EXPECT_EQ("R(200,3)DX", run(response, {}, true, nullptr, &refuse_content));
    recorder refuse_complete;
    refuse_complete.refuse_complete = true;
    EXPECT_EQ("R(200,3)DCX", run(response, {}, true, nullptr, &refuse_complete));
}

// The close counts as a completion only when the body runs to the close, or when the last chunk
// has been seen and only the trailer is unfinished. In that case C and F appear only when the
// close arrives. Any earlier cut gives closed=0 and no C.
TEST(HttpResponse, CloseCompletesOnlyAWholeMessage) {
    struct {
        const char* name;
        std::string response;
        const char* trace;
    } cases[] = {
        {"nothing at all", "", "|closed=0"},
        {"status line only", "HTTP/1.1 200 OK\r\n", "|closed=0"},
        {"head not finished", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "|closed=0"},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n0123456789",
         "R(200,100000)D|closed=0"},
        {"chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         "R(200,-1)D|closed=0"},
        {"chunked without last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         "R(200,-1)D|closed=0"},
        {"trailer cut short after the last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: 1",
         "R(200,-1)CF|closed=1"},
        {"body to the close, empty", "HTTP/1.1 200 OK\r\n\r\n", "R(200,-1)CF|closed=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.trace, run_all_splits(c.response, true));
    }
}

TEST(HttpResponse, HeadAndTrailerAreCapped) {
    log_capture log;
    // Each filler line is 10+1000+2 = 1012 bytes.
    const std::string filler = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    std::string head = "HTTP/1.1 200 OK\r\n";
    // The loop stops with the head between http_max_head_bytes-2000 and -988. With the 21-byte
    // length header and blank line added, it is still under the cap.
    while (head.size() < (size_t)http_max_head_bytes - 2000)
        head += filler;
    // Just under the cap: accepted.
    EXPECT_EQ("R(200,2)DCF", run(head + "Content-Length: 2\r\n\r\nok", {}, false));
    // Past it, whether in one piece or in small ones: fatal, however the lines are cut.
    std::string big = head + filler + filler + filler + "Content-Length: 2\r\n\r\nok";
    EXPECT_EQ("X", run(big, {}, false));
    // Cuts every 100 bytes split lines across feeds, so the byte count must carry from one feed to
    // the next.
    std::vector<size_t> cuts;
    for (size_t i = 100; i < big.size(); i += 100)
        cuts.push_back(i);
    EXPECT_EQ("X", run(big, cuts, false));
    EXPECT_NE(std::string::npos, log.text().find("header lines too long"));

    // Interim heads count too: an endless run of 100 Continue is stopped.
    std::string interim;
    // Each interim head is 25 bytes, and the loop goes just past the cap. This shows that skipped
    // 100 heads are counted against one budget rather than each starting afresh.
    while (interim.size() <= (size_t)http_max_head_bytes)
        interim += "HTTP/1.1 100 Continue\r\n\r\n";
    EXPECT_EQ("X", run(interim, {}, false));

    // A line that never ends is stopped the same way (the line buffer itself keeps 5999 bytes).
    EXPECT_EQ("X", run("HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'b'), {}, false));

    // The trailer of a chunked body, and an endless chunk-size line.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string trailer = chunked + "1\r\na\r\n0\r\n";
    while (trailer.size() < chunked.size() + (size_t)http_max_head_bytes + 100)
        trailer += filler;
    // C and F come before X: the last chunk completes the message, and the oversized trailer after
    // it is still fatal.
    EXPECT_EQ("R(200,-1)DCFX", run(trailer, {}, false));
    // A chunk-size line of more than 70000 bytes is stopped before any D.
    EXPECT_EQ("R(200,-1)X", run(chunked + "5;" + std::string(70000, 'e'), {}, false));
    // Many chunks: each size line has its own budget.
    std::string many = chunked;
    // 20000 six-byte chunks make 120000 bytes, well past the head cap, yet the run succeeds
    // because the budget applies to each size line and not to the whole body.
    for (int i = 0; i < 20000; i++)
        many += "1\r\nx\r\n";
    many += "0\r\n\r\n";
    std::string body;
    EXPECT_EQ("R(200,-1)DCF", run(many, {}, false, &body));
    EXPECT_EQ(std::string(20000, 'x'), body);
}

// Versions: 1.0 gives 10 and 1.1 gives 11 in either case, 0.9 gives 0, and the other rows, HTTP/2
// among them, give 20. Only FTP/1.1 is checked for a logged warning.
TEST(HttpParsing, SmallParsers) {
    struct {
        const char* text;
        int code;
    } versions[] = {{"HTTP/1.0", 10},  {"HTTP/1.1", 11}, {"http/1.1", 11}, {"HTTP/2", 20},
                    {"HTTP/0.9", 0},   {"HTTP/0", 20},   {"HTTP/-1", 20},  {"HTTP/abc", 20},
                    {"HTTP/1.10", 20}, {"FTP/1.1", 20}};
    log_capture log;
    for (const auto& v : versions)
        EXPECT_EQ(v.code, vorn_http_data_processor_oline::try_extract_http_version_number(v.text))
            << v.text;
    EXPECT_NE(std::string::npos,
              log.text().find("Warning in vorn_http_data_processor_oline::try_extract_http_version_"
                              "number(), got bad http version 'FTP/1.1'."));

    struct {
        const char* value;
        int code;
    } types[] = {{"text/plain", 1},
                 {"TEXT/HTML", 2},
                 {"application/x-www-form-urlencoded", 10},
                 {"application/xml", 11},
                 {"application/rss+xml", 12},
                 {"application/json", 13},
                 {"text/html; charset=utf-8", 99}, // the first word keeps its ";"
                 {"image/png", 99}};
    for (const auto& t : types)
        EXPECT_EQ(t.code, vorn_http_data_processor_oline::content_type_code_of(t.value)) << t.value;

    struct {
        const char* line;
        int ok;
        int64_t size;
    } chunks[] = {{"0", 1, 0},
                  {"a", 1, 10},
                  {"7fffffff", 1, 2147483647},
                  {"0007fffffff", 1, 2147483647},
                  {"  1f;x", 1, 31},
                  {"10 \t", 1, 16},
                  {"10 ;name=value", 1, 16},
                  {"10 junk", 0, 0},
                  {"0x10", 0, 0},
                  {"1g", 0, 0},
                  {"80000000", 0, 0},
                  {"ffffffffffffffffffff", 0, 0},
                  {"-5", 0, 0},
                  {"+5", 0, 0},
                  {"", 0, 0},
                  {";x", 0, 0}};
    for (const auto& c : chunks) {
        // size starts at -1 and is only compared when the parse succeeds.
        int64_t size = -1;
        EXPECT_EQ(c.ok, vorn_http_data_processor_oline::parse_chunk_size(c.line, &size)) << c.line;
        if (c.ok) {
            EXPECT_EQ(c.size, size) << c.line;
        }
    }

    vorn_http_data_processor_oline p;
    recorder r;
    r.install(p);
    p.set_force_close(true);
    ASSERT_EQ(1, p.start_http_GET("h", "/"));
    // A head with no body bytes yet returns 1. The reason keeps its inner and trailing spaces, and
    // the first line keeps everything but the CR LF. In Transfer-Encoding, ";" and "," become
    // spaces. chunked is reported even for HTTP/1.0.
    const std::string response =
        "HTTP/1.0 404  Not  Found \r\nContent-Type: text/html; charset=x\r\n"
        "Transfer-Encoding: a;b,chunked\r\n\r\n";
    ASSERT_EQ(1, p.process_received_data(response.data(), (int)response.size()));
    EXPECT_EQ(404, p.get_status_code());
    EXPECT_STREQ("Not  Found ", p.get_reason());
    EXPECT_STREQ("HTTP/1.0", p.get_version_text());
    EXPECT_EQ(10, p.get_version_code());
    EXPECT_STREQ("text/html;", p.get_content_type());
    EXPECT_EQ(99, p.get_content_type_code());
    EXPECT_STREQ("a b chunked", p.get_transfer_encoding());
    EXPECT_TRUE(p.is_chunked());
    EXPECT_STREQ("HTTP/1.0 404  Not  Found ", p.get_first_line().c_str());
}

} // namespace
