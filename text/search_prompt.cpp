// search_prompt: the search field's queries, steps and news over the pane's scrollback search.
#include "text/search_prompt.h"

#include "text/ansi_display_core.h"

void search_prompt::open() {
    opened = true;
}

void search_prompt::close() {
    if (!opened)
        return;
    opened = false;
    typed.clear();
    news_owed = false;
    pane.end_search();
    after_change();
}

void search_prompt::set_query(const std::string& query) {
    if (!opened || query == typed)
        return;
    typed = query;
    pane.begin_search(typed.data(), typed.size());
    news_owed = !pane.search().query().empty();
    settling = settle_ticks;
    after_change();
}

void search_prompt::older() {
    if (!opened || !pane.search().active())
        return;
    pane.search_older();
    news_owed = true;
    settling = 0;
    after_change();
}

void search_prompt::newer() {
    if (!opened || !pane.search().active())
        return;
    pane.search_newer();
    news_owed = true;
    settling = 0;
    after_change();
}

bool search_prompt::has_work() const {
    return opened && (pane.search_has_work() || news_owed);
}

void search_prompt::tick() {
    if (!opened)
        return;
    if (pane.search_has_work())
        pane.search_step(slice_bytes);
    if (settling > 0)
        settling--;
    after_change();
}

std::string search_prompt::status() const {
    return pane.search().status_text();
}

// The status beside the field follows every change; the news waits until the whole scrollback
// was read, so the count it tells is the whole count, and until the typed query has stood a
// while.
void search_prompt::after_change() {
    const std::string now = status();
    if (now != shown_status) {
        shown_status = now;
        if (status_changed)
            status_changed();
    }
    if (!news_owed || settling > 0 || !pane.search().done())
        return;
    news_owed = false;
    std::string line;
    pane.search_match_line(&line);
    if (found)
        found(now, line);
}
