// link_opener: web links opened in the player's browser, at once (menus, the logo) or on the
// next tick (links a panel asks for), with the advice to open the link by hand when the browser
// cannot be started.
#pragma once

class text_path;

class link_opener {
  public:
    // The browser request buffer: 1023 characters of URL and the terminator.
    static constexpr int url_buffer_size = 1024;

    explicit link_opener(text_path& text) : text(text) {}

    // Remembers url for the next tick (a later request replaces it).
    void open_url(const char* url);
    // Starts the browser at url at once; on success the notice goes into the main text window,
    // on failure the advice follows on the next tick.
    void open_web_page(const char* url, const char* notice);
    // The tick: the remembered request, and browsers that started and failed at once.
    void serve_requests();
    // Whether serve_requests has work: a request, or a browser started so recently that it may
    // still fail at once.
    bool has_work() const;

  private:
    void queue_browser_failure(const char* url);

    text_path& text;
    char browser_url[url_buffer_size] = {0};
    bool browser_request = false;
};
