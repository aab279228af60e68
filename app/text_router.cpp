// text_router: text runs to their displays, "append"/"divert" and their ends, "chdiv"/"chudiv"
// and the color flashes of the current target.
#include "app/text_router.h"

#include "app/channel_ear.h"
#include "app/speech_reader.h"
#include "net/stream_decoder.h"
#include "text/vorn_ansi_display.h"
#include "util/debug_log.h"

#include <cstring>

namespace {

// A name longer than speech says is not kept longer either: a server's name costs no more than
// this however long it is.
void keep_name(std::string& kept, const char* name) {
    kept.assign(name ? name : "", name ? strnlen(name, speech_reader::max_label_bytes) : 0);
}

// The client's own white for the apology about an unknown pop-up: attribute 0, color 0x37.
constexpr int normal_attribute = 0, white_code = 0x37;

} // namespace

void text_router::set_main_window(vorn_ansi_display* window) {
    if (target == main_window)
        target = window;
    main_window = window;
}

void text_router::forget_display(vorn_ansi_display* display) {
    if (target == display) {
        target = main_window;
        target_name.clear();
    }
    if (main_window == display) {
        main_window = nullptr;
        if (target == display)
            target = nullptr;
    }
}

void text_router::write(vorn_ansi_display* display, const char* bytes, int length) {
    if (display && length > 0)
        display->add_ansi_text(bytes, (size_t)length);
}

void text_router::text_run(const char* bytes, int length) {
    text_destinations d =
        route_text_run(channel_divert, setting_value(setting::channel_window_enable) != 0,
                       setting_value(setting::channel_window_dupe) != 0);
    // A run no channel takes (no channel window, or no channel to divert to) goes to the main
    // window: the text must not be lost.
    if (d.channel && !(channel_window && channel_window->channel_text(bytes, length)))
        d.main_window = true;
    if (d.main_window)
        write(main_window, bytes, length);
    if (d.current_target)
        write(target, bytes, length);
    for (speech_reader* reader : readers) {
        if (!reader || !reader->active() || length <= 0)
            continue;
        // Diverted text is spoken once, after its channel's or pop-up's name, however many panes
        // show it.
        const bool to_popup = d.current_target && target && target != main_window;
        const bool in_main = main_window && (d.main_window || (d.current_target && !to_popup));
        const char* label = channel_divert ? channel_name.c_str()
                            : to_popup     ? target_name.c_str()
                                           : nullptr;
        if (in_main || to_popup || d.channel)
            reader->text_run(bytes, (size_t)length, label, in_main, channel_divert);
    }
    if (channel_divert && channels && length > 0)
        channels->text_run(channel_name.c_str(), bytes, (size_t)length);
}

vorn_ansi_display* text_router::find_target(const char* window) {
    if (vorn_ansi_display* display = popups ? popups->display_of(window) : nullptr) {
        keep_name(target_name, window);
        return display;
    }
    target_name.clear();
    if (main_window) {
        main_window->set_ansi_codes(normal_attribute, white_code);
        main_window->add_text("\n");
        main_window->add_text("Sorry, no popup window by that name has been defined.\n");
        main_window->add_text("\n");
        main_window->refresh_text();
    }
    return main_window;
}

void text_router::append(const char* window) {
    target = find_target(window);
}

void text_router::divert(const char* window) {
    target = find_target(window);
    // A pop-up is refilled from scratch; the main window is never emptied by the server.
    if (target && target != main_window) {
        target->suspend_updates();
        target->clear_display();
    }
}

// Only a pop-up's display is brought to its end: the main window keeps a view the player holds.
void text_router::unappend() {
    if (target && target != main_window) {
        target->refresh_text();
        target->scroll_to_end();
    }
    target = main_window;
    target_name.clear();
}

void text_router::undivert() {
    if (target && target != main_window) {
        target->refresh_text();
        const int top = target->get_scroll_top();
        target->resume_updates();
        target->set_scroll_top(top);
    }
    target = main_window;
    target_name.clear();
}

bool text_router::colorflash_enabled() const {
    return setting_value(setting::colorflash_enable) != 0;
}

void text_router::colorflash(const char* arguments) {
    if (target)
        target->text_control().parse_colorflash(arguments);
    else
        vorn_log_if(log_warnings, "text_router - color flash without a text target.\n");
}

void text_router::chdiv(const char* channel) {
    channel_divert = true;
    keep_name(channel_name, channel);
    if (channel_window)
        channel_window->chdiv(channel);
}

void text_router::chudiv() {
    channel_divert = false;
    if (channels)
        channels->end_diversion();
    if (channel_window)
        channel_window->chudiv();
}

void text_router::end_channel_divert() {
    channel_divert = false;
    if (channels)
        channels->end_diversion();
    if (channel_window)
        channel_window->end_diversion();
}
