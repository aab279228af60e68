// The outgoing buffer and the layout report line.
#include "config/dconfig.h"
#include "net/layout_report.h"
#include "net/outgoing_buffer.h"
#include "tests/support/log_capture.h"
#include "util/fixed_string.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Bytes from the start of data up to count; after consume the remaining bytes read from the front,
// as the partial-write test expects.
std::string queued() {
    return std::string(game_outgoing.data, (size_t)game_outgoing.count);
}

// The search restarts one past each match, so overlapping matches are counted too.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(Outgoing, OverlongLineIsCutBeforeItsLineEndAndLoggedOnce) {
    log_capture log(2);
    game_outgoing.clear();
    send_to_server(std::string(12000, 'p').c_str());
    // The 12000-byte line overflows the buffer, so the buffer is filled exactly:
    // outgoing_buffer_size - 1 bytes of text, then the line end as the last byte.
    EXPECT_EQ(game_outgoing.count, outgoing_buffer_size);
    EXPECT_EQ(queued(), std::string(outgoing_buffer_size - 1, 'p') + "\n");
    EXPECT_EQ(count_of(log.text(), "not enough space in outgoing buffer"), 1u);

    // A full buffer takes nothing more, not even a lone line end.
    send_to_server("north");
    EXPECT_EQ(queued().back(), '\n');
    // The rejected "north" leaves the count unchanged and adds a second warning, one per refused
    // call.
    EXPECT_EQ(game_outgoing.count, outgoing_buffer_size);
    EXPECT_EQ(count_of(log.text(), "not enough space in outgoing buffer"), 2u);
}

TEST(Outgoing, PartialWritesKeepTheRestInOrder) {
    game_outgoing.clear();
    append_outgoing_string("0123456789abcdefghijklmnopqrst");
    game_outgoing.consume(10);
    EXPECT_EQ(queued(), "abcdefghijklmnopqrst");
    // send_to_server adds its own line end after the bytes that are still queued.
    send_to_server("x");
    EXPECT_EQ(queued(), "abcdefghijklmnopqrstx\n");
    // Consuming more than is queued empties the buffer to 0.
    game_outgoing.consume(100);
    EXPECT_EQ(game_outgoing.count, 0);
}

TEST(LayoutReport, DefaultsAndOddValues) {
    DConfig store;
    store.setup_default_config("");
    fixed_string line;
    build_layout_report(store, line);
    // The whole line is compared, so a value written in the wrong place, or a neighbouring field
    // that moves, fails the test.
    EXPECT_STREQ(line.c_str(), "kxlstatus 11010111111121101101  1  2  3");

    store.SetSystemAudio(0);
    store.set(setting::group_status_display, 2);
    store.set(setting::current_layout, 0);
    store.set(setting::font_colors_setting, 7);
    store.set(setting::current_theme, 90);
    store.voting_reminders = 0;
    build_layout_report(store, line);
    EXPECT_STREQ(line.c_str(), "kxlstatus 01010111111201101190 90  2  3");
}

} // namespace
