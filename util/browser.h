// Starting the external web browser for a link, without a shell and without waiting for it.
#pragma once

struct fixed_string;

// The one browser the client trusts, found on PATH.
constexpr const char* browser_program = "firefox";
// URLs are cut to this many characters (the request buffer is 1024 bytes).
constexpr int max_browser_url = 1023;
// A browser that exits with a non-zero status within this time counts as a failed launch.
constexpr int browser_failure_window_ms = 500;
// Started browsers not yet reaped; more at once than this is a runaway and is refused.
constexpr int max_browser_children = 32;

// Starts the browser with url as its one argument. 1 when the program was started; 0 when the
// url is null or begins with "-" (it would be read as an option), or the program cannot be run.
int launch_browser(const char* url);

// Reaps finished browsers without blocking. Returns 1 and stores the url when a browser started
// by launch_browser exited with a non-zero status within browser_failure_window_ms (one per call).
int poll_browser_launches(fixed_string* failed_url);

// Whether poll_browser_launches has work: a browser not yet seen running past the failure window,
// or a failure not yet reported. While it holds the caller keeps polling; afterwards a browser
// is only reaped (its exit is no failure any more).
bool browser_launches_pending();

// Waits (at most timeout_ms) until every started browser has been reaped; for tests and exit.
void wait_browser_launches(int timeout_ms);
