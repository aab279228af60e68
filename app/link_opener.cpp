// link_opener: the browser started for web links, and what the player is told when it is not.
#include "app/link_opener.h"

#include "app/text_path.h"
#include "util/browser.h"
#include "util/debug_log.h"
#include "util/fixed_string.h"
#include "util/string_utils.h"

void link_opener::open_url(const char* url) {
    safe_strcpy(browser_url, url ? url : "", url_buffer_size);
    vorn_log_if(log_warnings, "open_url() - '%s'.\n", browser_url);
    browser_request = true;
}

void link_opener::open_web_page(const char* url, const char* notice) {
    if (launch_browser(url)) {
        text.begin_client_message();
        text.write_main_text("\n");
        text.write_main_text(notice);
        text.write_main_text("\n");
    } else {
        queue_browser_failure(url);
    }
}

void link_opener::serve_requests() {
    if (browser_request) {
        browser_request = false;
        if (!launch_browser(browser_url))
            queue_browser_failure(browser_url);
    }
    // A browser that starts and fails at once is reported like one that could not be started.
    fixed_string failed;
    if (poll_browser_launches(&failed))
        queue_browser_failure(failed.c_str());
}

bool link_opener::has_work() const {
    return browser_request || browser_launches_pending();
}

void link_opener::queue_browser_failure(const char* url) {
    text.queue_message("\n");
    text.queue_message("\n");
    text.queue_message("Sorry, but I can't seem invoke the FireFox browser.  This is the only "
                       "browser I currently trust.\n");
    text.queue_message("You can try to get to the link manually by going to:\n");
    text.queue_message("\n");
    text.queue_message(url);
    text.queue_message("\n");
    text.queue_message("\n");
}
