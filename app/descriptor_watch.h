// descriptor_watch: the main loop's watch on one file descriptor.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <wx/evtloopsrc.h>

// The main loop's watch on one descriptor: ready is called when it becomes readable (bytes, its
// end or an error came) or, when asked, writable. Underneath it is the toolkit loop's own source,
// so it is served in every loop, a modal dialog's included.
class descriptor_watch : private wxEventLoopSourceHandler {
  public:
    explicit descriptor_watch(std::function<void()> ready) : ready(std::move(ready)) {}
    ~descriptor_watch() override { stop(); }
    descriptor_watch(const descriptor_watch&) = delete;
    descriptor_watch& operator=(const descriptor_watch&) = delete;

    // Watches descriptor (-1: none), for writing too with want_write; the same again keeps the
    // watch as it is.
    void watch(int descriptor, bool want_write);
    void stop();

  private:
    // One readiness may come as several calls; ready takes what is there on the first.
    void OnReadWaiting() override { ready(); }
    void OnWriteWaiting() override { ready(); }
    void OnExceptionWaiting() override { ready(); }

    std::function<void()> ready;
    std::unique_ptr<wxEventLoopSource> source;
    int watched = -1;
    bool writing = false;
};
