// speech_output: the voice on a thread of its own. The GUI thread hands it lines and never waits
// on the speech service: connecting, speaking and stopping all happen on the worker.
#pragma once

#include "services/speech_queue.h"

#include <functional>
#include <memory>
#include <string>

// The speech service as the worker drives it: the desktop's service, or a test's stand-in. Every
// call comes from the worker thread.
class speech_backend {
  public:
    virtual ~speech_backend() = default;
    // Connects (starting the service if the desktop allows it; that may take a while). False with
    // *error set to why, in one line.
    virtual bool open(std::string* error) = 0;
    // Starts speaking UTF-8 text; the message's id (ids grow), or -1 when the service refused it
    // or has gone. finished(id, cancelled) is called, from any thread, when the message ended or
    // was cancelled (by cancel, or by the service for another program's speech); it may come
    // before say returns.
    virtual long say(const std::string& text) = 0;
    // Stops the message being spoken and drops any the service still holds for this connection.
    virtual void cancel() = 0;
    // Set by speech_output before open.
    std::function<void(long id, bool cancelled)> finished;
};

class speech_output {
  public:
    enum class state {
        off,         // no connection, none wanted
        opening,     // the worker is connecting
        ready,       // connected; lines are spoken
        unavailable, // connecting failed or the service went away; failure() says why
    };

    // A message the service never reports finished is given up after this long plus
    // per_byte_wait_ms for each of its bytes, so a service that hangs cannot stop the voice.
    static constexpr int message_wait_ms = 15000;
    static constexpr int per_byte_wait_ms = 200;
    // Closing the program waits this long for the worker to let go of the service; a worker
    // stuck in a call to a hung service is left behind rather than holding up the exit.
    static constexpr int shutdown_wait_ms = 1000;

    // make_backend is called on the worker each time a connection is wanted. state_changed (may be
    // empty) is called on the worker, with nothing locked, after every change of current_state:
    // the GUI thread learns of one only by asking, so this is what wakes a resting tick when a
    // connection opens or fails or the service goes away.
    explicit speech_output(std::function<std::unique_ptr<speech_backend>()> make_backend,
                           std::function<void()> state_changed = nullptr);
    ~speech_output();
    speech_output(const speech_output&) = delete;
    speech_output& operator=(const speech_output&) = delete;

    // Wants a connection: opening, then ready or unavailable. Again after unavailable, it tries
    // anew.
    void start();
    // Silences and closes the connection; state off.
    void stop();
    state current_state() const;
    // Whether the tick has the voice's news to wait for: a connection is being opened, and the
    // tick takes its outcome (ready, or unavailable and why). Made true again only by start (GUI
    // thread). A service that goes away later is told through state_changed.
    bool state_has_work() const { return current_state() == state::opening; }
    // Why the last connection failed or ended, one line.
    std::string failure() const;

    // Lines to speak in order, behind those waiting (batch is emptied); dropped unless ready.
    void speak(speech_queue& batch);
    // Cuts the current message short and says text first; the waiting lines follow it.
    void speak_now(const std::string& text);
    // Stops the current message and forgets every waiting line.
    void silence();

    // Lines waiting, and the most that ever waited at once (it never passes the queue's cap).
    size_t waiting() const;
    size_t most_waiting() const;

  private:
    struct shared;
    static void run(std::shared_ptr<shared> s);
    std::shared_ptr<shared> s;
};
