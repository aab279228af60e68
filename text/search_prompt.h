// search_prompt: what the scrollback's search field does, without a toolkit: the query searches
// the pane as it is typed, Enter and Shift+Enter step through the matches, and what was found is
// told once the search has settled.
#pragma once

#include "text/scrollback_search.h"

#include <cstddef>
#include <functional>
#include <string>

class ansi_display_core;

class search_prompt {
  public:
    // The pane must outlive the prompt.
    explicit search_prompt(ansi_display_core& pane) : pane(pane) {}

    // The field opened: nothing is searched until a query is typed.
    void open();
    // Escape: the search ends, the highlight goes and the view follows the output again.
    void close();
    bool is_open() const { return opened; }

    // Every change of the field's text (client text): a new search from the newest text back,
    // its first slice at once; an empty query ends the search's matches and leaves the view.
    void set_query(const std::string& query);
    const std::string& query() const { return typed; }
    // Enter and Shift+Enter: the next older or newer match. One asked for before the search has
    // come to it shows when a later slice finds it.
    void older();
    void newer();

    // The tick: one slice while has_work(), then the news of a search that has settled.
    void tick();
    // Whether the tick has anything to do: store left to read, text that arrived while the field
    // is open, or news not yet told.
    bool has_work() const;

    // "Match 3 of 17", "No match", or "" while nothing was found yet or no query is typed.
    std::string status() const;

    // What one tick reads of the scrollback (at least a storage block).
    size_t slice_bytes = scrollback_search::default_step_bytes;
    // Ticks the typed query must stand before what it found is told: a word typed letter by
    // letter is told once, not once a letter (the voice and the screen reader would each cut the
    // last one short). 15 ticks of 20 ms.
    static constexpr int settle_ticks = 15;

    // Told once per query (once it has stood settle_ticks) and per step, when the whole
    // scrollback has been read: the status, and the text line of the current match ("" with
    // none).
    std::function<void(const std::string& status, const std::string& line)> found;
    // The status beside the field reads differently.
    std::function<void()> status_changed;

  private:
    void after_change();

    ansi_display_core& pane;
    bool opened = false;
    std::string typed;
    // A query or a step whose result was not told yet.
    bool news_owed = false;
    // Ticks left before a new query's news may be told.
    int settling = 0;
    std::string shown_status;
};
