// main_window_parts: creating the panels, and each panel's registrations with the program: its tag
// receivers, session hooks, layout, fonts and themes, flash and words, next to its creation.
#include "app/main_window_parts.h"

#include "app/main_commands.h"
#include "app/main_input_host.h"
#include "app/main_menu.h"
#include "app/main_panel_commands.h"
#include "app/main_speech.h"
#include "app/panel_placer.h"
#include "app/popup_menu.h"
#include "app/scrollback_command.h"
#include "app/search_bar.h"
#include "app/session_events.h"
#include "app/session_state.h"
#include "app/settings_view.h"
#include "app/text_path.h"
#include "app/window_roles.h"
#include "audio/audio_engine.h"
#include "audio/audio_voices.h"
#include "config/config_directory.h"
#include "config/dconfig.h"
#include "config/menu_ids.h"
#include "panels/automap/automap_words.h"
#include "panels/automap/vorn_automap.h"
#include "panels/buttons/vorn_buttons.h"
#include "panels/channels/vorn_channel_window.h"
#include "panels/group/group_words.h"
#include "panels/group/vorn_group_display.h"
#include "panels/popups/vorn_popups.h"
#include "panels/sky/sky_words.h"
#include "panels/sky/vorn_sky_bar.h"
#include "panels/status/status_words.h"
#include "panels/status/vorn_status_display.h"
#include "services/soundpack.h"
#include "text/vorn_input_window.h"
#include "text/vorn_main_window.h"
#include "text/vorn_search_field.h"
#include "text/vorn_textctrl.h"

#include <algorithm>
#include <wx/frame.h>

namespace {

// A panel goes where the layout placed it; one that was not placed keeps its place.
void place(vorn_embedded_window* panel, const layout_place& p) {
    // A panel that is not created yet (null) or that the layout did not place is left alone:
    // neither its geometry nor its visibility changes.
    if (!panel || !p.placed)
        return;
    // The geometry is set before Show, so a panel that becomes visible appears at its new
    // rectangle.
    panel->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    panel->Show(p.shown);
}

// A block of buttons shows only where the layout placed it.
void place(vorn_transparent_window& block, const layout_place& p) {
    // Unlike the single panels, a block's rectangle changes only when placed, but its visibility
    // is always set.
    if (p.placed)
        block.set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
    // Shown needs both flags: an unplaced block is hidden even when shown is true, and a placed
    // one follows shown.
    block.set_shown(p.placed && p.shown);
}

} // namespace

// Defaulted here, where every panel header is included.
main_window_parts::main_window_parts() = default;
main_window_parts::~main_window_parts() = default;

// The order matters: the text panes come first because the status, automap, group and search steps
// all reach into main_text_window, and the layout callbacks are registered in this order.
void main_window_parts::create(const panel_wiring& w) {
    create_text_panes(w);
    create_status(w);
    create_automap(w);
    create_group(w);
    create_buttons(w);
    create_channels(w);
    create_popups(w);
    create_search(w);
    // The panels that follow particular settings.
    w.settings.set_followers(
        {main_text_window, status_display, status_bar, group_display, automap});

    // Sound tags reach the soundpack through the text path's sinks, so it is made after the
    // panels.
    soundpack = new vorn_soundpack(w.audio, vorn_client_config_directory());
    // The setting is read at each check, so switching system audio takes effect without rewiring
    // the soundpack.
    soundpack->sounds_on = [] { return DConfig::get().GetSystemAudio() != 0; };
    w.text.sinks().sound = soundpack;
}

// Every fired click of an on-screen button: button groups, channel tabs and page buttons and the
// pop-up bar alike.
std::function<void()> main_window_parts::click_sound(const panel_wiring& w) {
    // The engine is captured by reference and must outlive the returned function; each click plays
    // a new tick voice.
    audio_engine& audio = w.audio;
    return [&audio] { audio.play_voice(std::make_unique<vorn_audio_noise_tick>()); };
}

void main_window_parts::create_text_panes(const panel_wiring& w) {
    // The main text window is the parent of the docked automap and of the floating group display,
    // so every later step needs it.
    main_text_window = new vorn_main_window(&w.frame, &w.host, wxID_ANY, "main text window");
    w.settings.add_panel(main_text_window, settings_view::panel_font::text);
    text_path& text = w.text;
    // The message is built when the drop happens, from the window's scrollback ceiling at that
    // moment, and queued on the text path rather than written into the window directly.
    main_text_window->core().scrollback_dropped = [this, &text] {
        text.queue_message(
            scrollback_dropped_message(main_text_window->core().scrollback_ceiling()).c_str());
    };
    // From here the text path writes the game's text into this window.
    text.set_main_window(main_text_window);
    // No input callback: the main text only takes its rectangle from the layout result and adds
    // nothing to the layout's input.
    w.placer.add(
        {nullptr, [this](const layout_result& r) { place(main_text_window, r.main_text); }});
    w.panel_commands.add_flash(blinking_panel::main_text,
                               [this] { main_text_window->start_flash(); });

    // The input line shares the text font with the main text through the settings view.
    input_window = new vorn_input_window(&w.frame, wxID_ANY, "main", &w.host);
    w.settings.add_panel(input_window, settings_view::panel_font::text);
    // The text path gets the line editor itself, not the window around it.
    w.text.set_input_line(&input_window->line_edit());
    w.placer.add({nullptr, [this](const layout_result& r) { place(input_window, r.input_line); }});
    w.panel_commands.add_flash(blinking_panel::input_line, [this] { input_window->start_flash(); });
}

void main_window_parts::create_status(const panel_wiring& w) {
    // The status display and the status bar are separate windows; each model becomes the sink for
    // its own tags.
    status_display = new vorn_status_display(&w.frame, &w.host, wxID_ANY, "main status display");
    w.settings.add_panel(status_display);
    w.text.sinks().status = &status_display->model();
    status_bar = new vorn_status_bar(&w.frame, &w.host, wxID_ANY, "main status bar");
    w.settings.add_panel(status_bar);
    w.text.sinks().status_bar = &status_bar->model();

    // The status panels show the game only while a character plays; the status bar shows the
    // ping's time, and the sky view as the setting says once a character is in.
    main_input_host& host = w.host;
    session_hooks hooks;
    // The sky view's visibility is read again from the setting at every login, so a change made
    // while logged out shows at the next login.
    hooks.logged_in = [this, &host] {
        status_bar->sky_view()->Show(host.setting_value(setting::sky_bar) != 0);
    };
    // Both status panels are reset on close, so the next connection starts blank.
    hooks.closed = [this] {
        status_bar->reset();
        status_display->reset();
    };
    // Each answered ping adds a sample in milliseconds to the status bar.
    hooks.ping_answered = [this](long ms) { status_bar->add_ping_sample(ms); };
    w.events.subscribe(hooks);

    // The layout says where and which bars.
    const session_state& session = w.session;
    w.placer.add(
        {nullptr, [this, &session](const layout_result& r) {
             // Whether a character plays is read each time the layout runs, so the status panels
             // appear or vanish only on a layout pass.
             const bool playing = session.playing();
             // The bar switches are passed on even when the display itself is not placed.
             status_display->model().set_switches(r.status_hp, r.status_exp, r.status_enemy);
             if (r.status_display.placed) {
                 status_display->model().edge_flags = 15;
                 status_display->set_geometry(r.status_display.rect.x, r.status_display.rect.y,
                                              r.status_display.rect.w, r.status_display.rect.h);
             }
             // Placed but not playing still gets its new geometry, yet stays hidden; playing but
             // unplaced is hidden too.
             status_display->Show(playing && r.status_display.placed);
             if (r.status_bar.placed)
                 status_bar->set_geometry(r.status_bar.rect.x, r.status_bar.rect.y,
                                          r.status_bar.rect.w, r.status_bar.rect.h);
             status_bar->Show(playing && r.status_bar.placed);
         }});
    w.panel_commands.add_flash(blinking_panel::status_display,
                               [this] { status_display->start_flash(); });
    // Ctrl-Alt-H speaks the status display; Ctrl-Alt-B speaks the status bar and then the sky,
    // joined with a period.
    w.speech.add_words('H', [this] { return status_display_words(status_display->model()); });
    w.speech.add_words('B', [this] {
        return status_bar_words(status_bar->model()) + ". " + sky_words(status_bar->model().sky());
    });

    // The padlock shows while the main text is held; clicking it follows again.
    status_bar->model().main_text = {
        [this] { return main_text_window->core().is_following() != 0; },
        [this] { main_text_window->follow(); }};
    // When the main text's following state changes, the status bar repaints so the padlock stays
    // current.
    main_text_window->status_repaint = [this] { status_bar->request_repaint(); };
}

void main_window_parts::create_automap(const panel_wiring& w) {
    // The frame is the undocked map's own window; it must exist before place_automap can move the
    // map into it.
    automap_frame = new vorn_automap_frame(&w.frame);
    automap = new vorn_automap_display(&w.frame, &w.host, wxID_ANY, "main automap");
    w.settings.add_panel(automap);
    w.text.sinks().automap = &automap->model();
    session_hooks hooks;
    hooks.closed = [this] { automap->model().clear_map(); };
    w.events.subscribe(hooks);
    wxFrame& frame = w.frame;
    // The map's display size goes into the layout's input, so a change of cell size changes the
    // room the layout gives it.
    w.placer.add({[this](layout_input& in) {
                      in.automap_w = automap->model().display_width();
                      in.automap_h = automap->model().display_height();
                  },
                  [this, &frame](const layout_result& r) { place_automap(frame, r); }, true});
    w.panel_commands.add_flash(blinking_panel::automap, [this] { automap->start_flash(); });
    w.speech.add_words('R', [this] { return room_words(automap->model()); });
    // The keyboard host and the menu get the same map model.
    w.host.set_automap(&automap->model());
    w.menu.set_automap(&automap->model());

    // The undocked map's close button switches the map off; it never brings it back.
    main_input_host& host = w.host;
    // The close button only switches the map off through the host.
    automap_frame->close_request = [&host] { host.show_automap(false); };
    command_sink& commands = w.commands;
    // Map clicks send their word as a command, echoed in the main text.
    automap->renderer()->send_command = [&commands](const char* word) {
        commands.process_command(word, true);
    };
    audio_engine& audio = w.audio;
    automap->model().bump_sound = [&audio] {
        audio.play_voice(std::make_unique<vorn_audio_wall_bump>());
    };
    // A new cell size is stored at once in the automap_size setting.
    automap->model().store_cell_size = [](int c) { DConfig::get().set(setting::automap_size, c); };
    panel_placer& placer = w.placer;
    // The display lays itself out first so that the layout pass that follows reads the new display
    // width and height.
    automap->model().relayout = [this, &placer] {
        automap->relayout();
        placer.layout();
    };
    // The map floats over the main text with the given margin when it is docked in layout 0.
    main_text_window->set_automap_overlay(automap, automap_overlay_margin);
}

// The automap goes where the settings say: in the main text (embedded layout), beside it, or in
// its own small window; it and that window are shown or hidden.
void main_window_parts::place_automap(wxFrame& frame, const layout_result& r) {
    const DConfig& cfg = DConfig::get();
    const bool docked = cfg.get(setting::automap_docked) != 0;
    const bool wanted = cfg.get(setting::automap_display) != 0;
    wxWindow* parent = automap_frame;
    // Parent choice: undocked gives the automap frame; docked with layout 0 gives the text
    // control; docked with any other layout gives the main frame. For example, docked with
    // current_layout 2 gives the frame.
    if (docked)
        parent = cfg.get(setting::current_layout) == 0
                     ? static_cast<wxWindow*>(&main_text_window->text_control())
                     : static_cast<wxWindow*>(&frame);
    // Reparenting happens only when the parent changes, so repeated layouts do not move the window
    // needlessly.
    if (automap->GetParent() != parent)
        automap->Reparent(parent);
    const layout_place& p = r.automap;
    if (!docked) {
        // Undocked, the map fills its frame at its own size; the layout's rectangle is not used.
        automap->set_geometry(0, 0, automap->model().display_width(),
                              automap->model().display_height());
        automap->Show();
        // The frame's client size follows the map's size just set, and only the frame's visibility
        // follows the display setting.
        automap_frame->SetClientSize(automap->GetSize());
        automap_frame->Show(wanted);
    } else {
        // Docked, the separate frame is always hidden.
        automap_frame->Hide();
        // In the embedded layout the main text window places and shows it.
        if (parent == &frame) {
            // Unplaced keeps the old geometry but hides the map, as does the display setting being
            // off.
            if (p.placed)
                automap->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
            automap->Show(p.placed && wanted);
        }
    }
}

void main_window_parts::create_group(const panel_wiring& w) {
    // Its model becomes the sink for group tags and is cleared when the connection closes.
    group_display = new vorn_group_display(&w.frame, &w.host, wxID_ANY, "main group display");
    w.settings.add_panel(group_display);
    w.text.sinks().group = &group_display->model();
    session_hooks hooks;
    hooks.closed = [this] { group_display->reset(); };
    w.events.subscribe(hooks);
    wxFrame& frame = w.frame;
    w.placer.add(
        {[this](layout_input& in) { in.group_h = group_display->model().preferred_height(); },
         [this, &frame](const layout_result& r) { place_group_display(frame, r); }, true});
    w.speech.add_words('G', [this] { return group_words(group_display->model()); });
    // The main text window asks for the height (its argument is ignored) and whether there are
    // members when it places the floating display itself.
    main_text_window->set_group_overlay(
        group_display, [this](int) { return group_display->model().preferred_height(); },
        [this] { return group_display->model().has_members(); });
}

// The left column layouts hold the group display beside the text; otherwise it floats over the
// main text, whose window places it.
void main_window_parts::place_group_display(wxFrame& frame, const layout_result& r) {
    // Layouts 1 and 2 put the group in a column; any other number, 0 or 3 for instance, floats it
    // over the text.
    const int layout_number = DConfig::get().get(setting::current_layout);
    const bool in_column = layout_number == 1 || layout_number == 2;
    wxWindow* parent = in_column ? static_cast<wxWindow*>(&frame)
                                 : static_cast<wxWindow*>(&main_text_window->text_control());
    if (group_display->GetParent() != parent)
        group_display->Reparent(parent);
    // The placement is set on every layout, so the model knows which way it is shown after a
    // layout change.
    group_display->model().placement = in_column ? group_in_column : group_in_text;
    const layout_place& p = r.group_display;
    // Only the column placement uses the layout's rectangle; visibility is not changed here.
    if (in_column && p.placed)
        group_display->set_geometry(p.rect.x, p.rect.y, p.rect.w, p.rect.h);
}

void main_window_parts::create_buttons(const panel_wiring& w) {
    // One object owns three button blocks; each registers with the settings view separately.
    buttons.reset(new vorn_button_groups(&w.frame, &w.host));
    w.settings.add_panel(&buttons->directions());
    w.settings.add_panel(&buttons->hints());
    w.settings.add_panel(&buttons->fkeys());
    w.text.sinks().buttons = &buttons->model();
    // The hint buttons of the last connection go when a new one starts; the function keys work
    // while a character plays.
    session_hooks hooks;
    // The model hears the connection's start, the login and the close.
    hooks.connecting = [this] { buttons->model().connection_starting(); };
    hooks.logged_in = [this] { buttons->model().logged_in(); };
    hooks.closed = [this] { buttons->model().connection_closed(); };
    w.events.subscribe(hooks);
    // The function key row's width comes only from the fixed bottom row height, so this callback
    // captures nothing.
    w.placer.add({[](layout_input& in) {
                      in.fkey_width = fkey_row_model::width_for_height(layout_bottom_row_height);
                  },
                  [this](const layout_result& r) {
                      // Each block uses the block overload of place, so an unplaced block is
                      // hidden.
                      place(buttons->directions(), r.direction_buttons);
                      place(buttons->hints(), r.hint_buttons);
                      place(buttons->fkeys(), r.fkey_buttons);
                  }});
    w.panel_commands.add_flash(blinking_panel::hint_buttons,
                               [this] { buttons->hints().flash_all(); });
    command_sink& commands = w.commands;
    // The buttons' actions: send a line with its echo and origin, play the click, and let the main
    // text follow again if it was held.
    buttons->model().actions = {[&commands](const char* line, bool echo, command_origin origin) {
                                    commands.process_command(line, echo, origin);
                                },
                                click_sound(w), [this] { main_text_window->follow_if_held(); }};
}

void main_window_parts::create_channels(const panel_wiring& w) {
    // The channel window has its own click sound for its tabs and page buttons.
    channel_window.reset(new vorn_channel_window(&w.frame, &w.host));
    channel_window->click_sound = click_sound(w);
    w.settings.add_panel(channel_window.get());
    // One channel model is shared by the text router, the keyboard host, the client's commands and
    // the menu.
    w.text.router().set_channel_window(&channel_window->model());
    w.host.set_channels(&channel_window->model());
    w.client_commands.set_channels(&channel_window->model());
    w.menu.set_channels(&channel_window->model());
    w.placer.add(
        {nullptr, [this](const layout_result& r) { place(*channel_window, r.channel_window); }});
}

void main_window_parts::create_popups(const panel_wiring& w) {
    // The "P&opups" menu of the menu bar belongs to the pop-up windows.
    popup_menu_items.reset(new popup_menu(w.frame));
    text_path& text = w.text;
    command_sink& commands = w.commands;
    // The manager gets five callbacks: send a line, look up a stored window by name, store a
    // window's geometry, tell the router that a display is gone, and the click sound.
    popups.reset(new vorn_popup_manager(
        &w.frame, &w.host, popup_menu_items.get(),
        {[&commands](const char* line, bool echo, command_origin origin) {
             commands.process_command(line, echo, origin);
         },
         [](const char* name) { return DConfig::get().popup_lookup(name); },
         [](const popup_geometry& g) { DConfig::get().popup_store(g); },
         [&text](vorn_ansi_display* gone) { text.router().forget_display(gone); },
         click_sound(w)}));
    w.settings.add_panel(popups.get());
    w.text.sinks().popups = popups.get();
    // Pop-up windows live until the connection ends.
    session_hooks hooks;
    // Closing the connection destroys every pop-up window.
    hooks.closed = [this] { popups->destroy_all(); };
    w.events.subscribe(hooks);
    w.placer.add({nullptr, [this](const layout_result& r) { place(*popups, r.popup_buttons); }});
    w.panel_commands.add_flash(blinking_panel::popup_buttons, [this] { popups->flash_all(); });
    w.host.set_popups(popups.get());
    // The finder wraps the manager so that the text router can look up pop-up displays.
    popup_panes.reset(new popup_display_finder(*popups));
    text.router().set_popups(popup_panes.get());
    // Bound last, once the manager exists; the menu items need the manager to act on.
    popup_menu_items->bind(*popups);
}

// ---------------------------------------------------------------- the search field

void main_window_parts::search_tick() {
    // Does nothing until create_search has run.
    if (search)
        search->tick();
}

// False before the search bar exists.
bool main_window_parts::search_has_work() const {
    return search && search->has_work();
}

void main_window_parts::create_search(const panel_wiring& w) {
    // The search bar searches the main text's core and reports through speech.
    search.reset(new search_bar(&w.frame, &w.host, main_text_window->core(), w.placer, w.speech));
    w.settings.add_panel(&search->field(), settings_view::panel_font::text);
    w.host.set_search(search.get());
    main_input_host& host = w.host;
    // Leaving the search gives the keyboard back to the input line.
    search->return_keyboard = [&host] { host.focus_input_line(); };
    // Right above the input line, in the room taken from the main text.
    w.placer.add({[this](layout_input& in) {
                      // A closed search takes no height, so the main text keeps the room.
                      in.search_field_height =
                          search->is_open() ? search->field().preferred_height() : 0;
                  },
                  [this](const layout_result& r) {
                      // A closed or unplaced field keeps its old geometry.
                      if (!search->is_open() || !r.search_field.placed)
                          return;
                      const layout_rect& at = r.search_field.rect;
                      search->field().set_geometry(at.x, at.y, at.w, at.h);
                  }});
    // The menu item opens the search field; the binding is on the main frame by the item's id.
    w.frame.Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { search->open(); }, menu_id::search_scrollback);
}
