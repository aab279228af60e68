// Speech: the queue's order, cap and notice; the worker over a stand-in service that finishes a
// message only when told; and the desktop service's backend against a private speech-dispatcher.
#include "services/speech_output.h"
#include "services/speech_queue.h"
#include "services/speechd_backend.h"
#include "tests/services/fake_speech_backend.h"
#include "tests/support/speech_daemon.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace test_support;

// libspeechd does not free the message of a failed autospawn it builds into the reason it hands
// back (which the backend frees); the sanitizer tree must not count the library's leak as ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__vasprintf_internal\n";
}

namespace {

constexpr int wait_ms = 10000;

std::vector<std::string> drain(speech_queue& q) {
    std::vector<std::string> out;
    std::string text;
    while (q.next(&text))
        out.push_back(text);
    return out;
}

std::vector<std::string> numbered(int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; i++)
        out.push_back("line " + std::to_string(i));
    return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SpeechQueue, KeepsOrderAndTurnsAFloodIntoOneNoticeAndTheNewestLines) {
    constexpr int cap = (int)speech_queue::max_waiting_lines;          // 24
    constexpr int kept = (int)speech_queue::lines_kept_after_overflow; // 16
    struct row {
        int pushed;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {0, {}},
        {3, numbered(1, 3)},
        {cap, numbered(1, cap)},
        // The 25th line overflows: the oldest 9 go, 16 stay.
        {cap + 1, concat({"9 lines skipped."}, numbered(cap + 2 - kept, cap + 1))},
        // Every 9 lines after that overflow again; the last time at line 9997 (25 + 9 x 1108),
        // which keeps 9982..9997, and 9998..10000 follow.
        {10000, concat({"9981 lines skipped."}, numbered(9982, 10000))},
    };
    for (const row& r : rows) {
        speech_queue q;
        for (int i = 1; i <= r.pushed; i++) {
            q.push("line " + std::to_string(i));
            ASSERT_LE(q.waiting(), (size_t)cap);
        }
        EXPECT_EQ(drain(q), r.expected) << r.pushed;
        EXPECT_TRUE(q.empty());
    }
}

TEST(SpeechQueue, BlankLinesLongLinesAndClearing) {
    speech_queue q;
    q.push("");
    q.push("   \t ");
    EXPECT_TRUE(q.empty());

    // Cut at the cap, never inside a character: "\xC3\xA9" straddles it here.
    std::string long_line(speech_queue::max_line_bytes - 1, 'a');
    long_line += "\xC3\xA9 and more";
    q.push(long_line);
    std::string said;
    ASSERT_TRUE(q.next(&said));
    EXPECT_EQ(said, std::string(speech_queue::max_line_bytes - 1, 'a'));

    for (int i = 0; i < 100; i++)
        q.push("x");
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.next(&said));
}

TEST(SpeechQueue, AbsorbingABatchKeepsOrderAndCountsWhatEitherDropped) {
    // A batch without a skip goes behind what waits; 29 lines overflow, and the oldest 13 go.
    speech_queue waiting, batch;
    for (int i = 1; i <= 10; i++)
        waiting.push("line " + std::to_string(i));
    for (int i = 11; i <= 29; i++)
        batch.push("line " + std::to_string(i));
    waiting.absorb(batch);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(drain(waiting), concat({"13 lines skipped."}, numbered(14, 29)));

    // A batch that skipped lines itself (72 of its 90) replaces everything that waited, all of
    // it older: 10 + 72 skipped.
    for (int i = 1; i <= 10; i++)
        waiting.push("line " + std::to_string(i));
    for (int i = 11; i <= 100; i++)
        batch.push("line " + std::to_string(i));
    waiting.absorb(batch);
    EXPECT_EQ(drain(waiting), concat({"82 lines skipped."}, numbered(83, 100)));
}

namespace {

struct output_fixture {
    std::shared_ptr<fake_service> service = std::make_shared<fake_service>();
    speech_output output{fake_backend_maker(service)};

    bool start() {
        output.start();
        for (int i = 0; i < wait_ms / 10; i++) {
            if (output.current_state() != speech_output::state::opening)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return output.current_state() == speech_output::state::ready;
    }
    void speak(const std::vector<std::string>& lines) {
        speech_queue batch;
        for (const std::string& line : lines)
            batch.push(line);
        output.speak(batch);
    }
    bool said_count(size_t n) {
        return service->wait([&] { return service->said.size() >= n; });
    }
    std::vector<std::string> said() { return service->said_so_far(); }
};

} // namespace

TEST(SpeechOutput, SpeaksOneLineAtATimeInOrder) {
    output_fixture f;
    ASSERT_TRUE(f.start());
    f.speak({"one", "two", "three"});
    ASSERT_TRUE(f.said_count(1));
    // Nothing more goes out while the first is being spoken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(f.said(), std::vector<std::string>{"one"});
    f.service->finish_current();
    ASSERT_TRUE(f.said_count(2));
    f.service->finish_current();
    ASSERT_TRUE(f.said_count(3));
    EXPECT_EQ(f.said(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(SpeechOutput, SilenceStopsTheCurrentLineAndDropsTheWaitingOnes) {
    output_fixture f;
    ASSERT_TRUE(f.start());
    f.speak({"one", "two", "three"});
    ASSERT_TRUE(f.said_count(1));
    f.output.silence();
    ASSERT_TRUE(f.service->wait([&] { return f.service->cancels == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(f.said(), std::vector<std::string>{"one"});
    EXPECT_EQ(f.output.waiting(), 0u);

    // Lines after the silence are spoken again.
    f.speak({"four"});
    ASSERT_TRUE(f.said_count(2));
    EXPECT_EQ(f.said().back(), "four");
}

TEST(SpeechOutput, SpeakingNowCutsTheCurrentLineAndTheWaitingOnesFollow) {
    output_fixture f;
    ASSERT_TRUE(f.start());
    f.speak({"one", "two"});
    ASSERT_TRUE(f.said_count(1));
    f.output.speak_now("Health 10 of 20");
    ASSERT_TRUE(f.said_count(2));
    EXPECT_EQ(f.said().back(), "Health 10 of 20");
    EXPECT_EQ(f.service->cancels, 1);
    f.service->finish_current();
    ASSERT_TRUE(f.said_count(3));
    EXPECT_EQ(f.said().back(), "two");
}

// A screen reader's speech cuts our line short at the service: the line is gone, the notice says
// so, and the waiting lines follow. Our own cuts (silence, a line spoken now) are no skip.
TEST(SpeechOutput, ALineCutShortForAnotherProgramIsCountedAsSkipped) {
    output_fixture f;
    ASSERT_TRUE(f.start());
    f.speak({"one", "two"});
    ASSERT_TRUE(f.said_count(1));
    f.service->interrupt_current();
    ASSERT_TRUE(f.said_count(2));
    EXPECT_EQ(f.said().back(), "1 line skipped.");
    // The notice cut short in turn counts nothing: the next line follows.
    f.service->interrupt_current();
    ASSERT_TRUE(f.said_count(3));
    EXPECT_EQ(f.said().back(), "two");

    f.output.speak_now("Health 10 of 20");
    ASSERT_TRUE(f.said_count(4));
    f.service->finish_current();
    f.speak({"three"});
    ASSERT_TRUE(f.said_count(5));
    EXPECT_EQ(f.said()[3], "Health 10 of 20");
    EXPECT_EQ(f.said()[4], "three");
}

TEST(SpeechOutput, AFloodWhileALineIsSpokenBecomesANoticeAndTheNewestLines) {
    output_fixture f;
    ASSERT_TRUE(f.start());
    f.speak({"first"});
    ASSERT_TRUE(f.said_count(1));
    // 10000 lines in batches of 100, as ticks would hand them over.
    for (int batch = 0; batch < 100; batch++) {
        std::vector<std::string> lines;
        for (int i = 1; i <= 100; i++)
            lines.push_back("line " + std::to_string(batch * 100 + i));
        f.speak(lines);
        ASSERT_LE(f.output.waiting(), speech_queue::max_waiting_lines);
    }
    EXPECT_LE(f.output.most_waiting(), speech_queue::max_waiting_lines);
    const size_t waiting = f.output.waiting();
    ASSERT_GE(waiting, speech_queue::lines_kept_after_overflow);
    for (size_t i = 0; i < waiting + 1; i++) {
        f.service->finish_current();
        ASSERT_TRUE(f.said_count(i + 2));
    }
    // The first line, one notice, then the newest lines: every line spoken or counted.
    const int skipped = 10000 - (int)waiting;
    EXPECT_EQ(f.said(), concat({"first", std::to_string(skipped) + " lines skipped."},
                               numbered(skipped + 1, 10000)));
}

TEST(SpeechOutput, AServiceThatCannotBeReachedOrGoesAwaySaysWhyInOneLine) {
    output_fixture f;
    f.service->open_ok = false;
    EXPECT_FALSE(f.start());
    EXPECT_EQ(f.output.current_state(), speech_output::state::unavailable);
    EXPECT_EQ(f.output.failure(), "no service here: try later");
    // A library's long reason is cut to one short line, never inside a character.
    f.service->failure = std::string(299, 'x') + "\xC3\xA9 and the rest\r\n";
    EXPECT_FALSE(f.start());
    EXPECT_EQ(f.output.failure(), std::string(299, 'x'));
    // Lines for a voice that is not there are dropped, not kept.
    f.speak({"lost"});
    EXPECT_EQ(f.output.waiting(), 0u);

    // Trying again reaches it once it is there; a refused message then ends the connection.
    f.service->open_ok = true;
    ASSERT_TRUE(f.start());
    f.service->refuse_say = true;
    f.speak({"refused"});
    for (int i = 0; i < wait_ms / 10 && f.output.current_state() == speech_output::state::ready;
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(f.output.current_state(), speech_output::state::unavailable);
    EXPECT_EQ(f.output.failure(), "the speech service stopped answering");
}

// The main window's tick may rest while the voice connects or its service goes away: the worker
// tells every change of the state, and the tick has work only while a connection is opening.
TEST(SpeechOutput, EveryChangeOfTheStateIsToldFromTheWorker) {
    std::shared_ptr<fake_service> service = std::make_shared<fake_service>();
    service->hold_open = true;
    std::mutex mutex;
    std::vector<speech_output::state> told;
    speech_output* watched = nullptr;
    speech_output output(fake_backend_maker(service), [&] {
        std::lock_guard<std::mutex> lock(mutex);
        told.push_back(watched->current_state());
    });
    watched = &output;
    const auto told_so_far = [&] {
        for (int i = 0; i < wait_ms / 10; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::lock_guard<std::mutex> lock(mutex);
            if (!told.empty() && told.back() == output.current_state())
                break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        return told;
    };
    using st = speech_output::state;
    EXPECT_FALSE(output.state_has_work());

    output.start();
    EXPECT_TRUE(output.state_has_work()) << "the tick takes the outcome";
    ASSERT_TRUE(service->wait([&] { return service->in_open; }));
    {
        std::lock_guard<std::mutex> lock(service->mutex);
        service->hold_open = false;
    }
    service->changed.notify_all();
    EXPECT_EQ(told_so_far(), (std::vector<st>{st::opening, st::ready}));
    EXPECT_FALSE(output.state_has_work());

    // The service goes away while nothing is asked of the GUI thread but a line to speak.
    service->refuse_say = true;
    speech_queue batch;
    batch.push("refused");
    output.speak(batch);
    EXPECT_EQ(told_so_far(), (std::vector<st>{st::opening, st::ready, st::unavailable}));
    EXPECT_FALSE(output.state_has_work());
}

TEST(SpeechOutput, ClosingDoesNotWaitForAServiceThatHangs) {
    std::shared_ptr<fake_service> service = std::make_shared<fake_service>();
    service->hold_open = true;
    {
        speech_output output(fake_backend_maker(service));
        output.start();
        ASSERT_TRUE(service->wait([&] { return service->in_open; }));
        EXPECT_EQ(output.current_state(), speech_output::state::opening);
        // Going away while the worker is stuck in open returns after the bounded wait.
    }
    // Let the worker left behind finish; it owns what it still uses.
    {
        std::lock_guard<std::mutex> lock(service->mutex);
        service->hold_open = false;
    }
    service->changed.notify_all();
    // The worker lets go of everything it held, the service's maker included, once it is done.
    for (int i = 0; i < wait_ms / 10 && service.use_count() > 1; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(service.use_count(), 1);
}

TEST(SpeechdBackend, SpeaksThroughAPrivateServiceInOrderAndCancelStopsTheRest) {
    speech_daemon daemon(0.4);
    ASSERT_TRUE(daemon.ok()) << "speech-dispatcher did not start";
    setenv("SPEECHD_ADDRESS", daemon.address().c_str(), 1);
    {
        speech_output output(make_speechd_backend);
        output.start();
        for (int i = 0; i < wait_ms / 10 && output.current_state() == speech_output::state::opening;
             i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(output.current_state(), speech_output::state::ready) << output.failure() << "\n"
                                                                       << daemon.log();

        speech_queue batch;
        for (const char* line :
             {"You are in the village square.", "It's 'quoted' $HOME `id`", "caf\xC3\xA9"})
            batch.push(line);
        output.speak(batch);
        const std::vector<std::string> expected = {"You are in the village square.",
                                                   "It's 'quoted' $HOME `id`", "caf\xC3\xA9"};
        EXPECT_TRUE(daemon.wait_for_said([&](const auto& s) { return s == expected; }, wait_ms))
            << daemon.log();

        // A long queue, then silence while the first is spoken: nothing after it is written.
        for (int i = 1; i <= 5; i++)
            batch.push("queued " + std::to_string(i));
        output.speak(batch);
        ASSERT_TRUE(daemon.wait_for_said([](const auto& s) { return s.size() >= 4; }, wait_ms));
        output.silence();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(daemon.said().size(), 4u);
        EXPECT_EQ(daemon.said().back(), "queued 1");
    }
    unsetenv("SPEECHD_ADDRESS");
}

TEST(SpeechdBackend, NoServiceAndNoWayToStartOneGivesTheReason) {
    temp_dir dir;
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + dir.path() + "/nobody.sock").c_str(), 1);
    setenv("SPEECHD_CMD", (dir.path() + "/no-such-program").c_str(), 1);
    {
        speech_output output(make_speechd_backend);
        output.start();
        for (int i = 0; i < wait_ms / 10 && output.current_state() == speech_output::state::opening;
             i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(output.current_state(), speech_output::state::unavailable);
        const std::string why = output.failure();
        EXPECT_NE(why.find("nobody.sock"), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    unsetenv("SPEECHD_ADDRESS");
    unsetenv("SPEECHD_CMD");
}
