// The accessible objects of the custom-drawn windows, as GTK 3 accessibles (ATK objects).
//
// Every window of ours is a toolkit container widget whose class answers with a plain container
// accessible. Attaching a window marks its widget with its peer and takes over the class's
// get_accessible once: a marked widget gets one of our types (a container accessible, so the
// children of a pane stay reachable, with the name, description, states, text or action read from
// the peer); every other widget of the class gets what the class gave before.
#include "hud/vorn_accessible.h"

#include "hud/accessible_peer.h"
#include "hud/accessible_text_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <wx/window.h>

namespace {

const char* const peer_key = "kestrel-accessible-peer";
const char* const object_key = "kestrel-accessible-object";
// Names and states are compared with the peer's at a tick at least this long after the last
// time (in microseconds of the monotonic clock); text every tick. The periods are times, not tick
// counts: the tick rests while nothing happens, and the first tick after a rest compares at once.
constexpr int64_t property_poll_us = 100 * 1000;
// Descriptions (a panel's values in words) at least this long apart: during a fight or a flood
// they change with every tag, and each change crosses the bus to every reader listening.
constexpr int64_t description_poll_us = 500 * 1000;
// New text of a pane is announced at once, but while it keeps coming at most once this long
// after the last announcement: each event carries its text across the bus to every reader, which
// queries the pane in turn, and a reader gains nothing from more during a flood.
constexpr int64_t insert_event_us = 1000 * 1000;
// An insertion crosses the bus with its text, up to this many characters (its start; the offsets
// and the length are always whole). The bridge would otherwise fetch all of it from the pane:
// during a flood one event carried megabytes, which the client copied and every reader on the bus
// had to take in. What a removal took is no longer held, so a removal carries no text.
constexpr int64_t event_text_cap = 16 * 1024;
// A time long enough ago that anything due after it is due now.
constexpr int64_t long_ago_us = INT64_MIN / 4;

struct object_state {
    accessible_peer* peer = nullptr; // null once the window is gone
    accessible_role role = accessible_role::panel;
    std::string name;
    std::string description;
    bool enabled = true;
    bool selected = false;
    accessible_text_index index;
    int64_t announced = 0;
    uint64_t announced_generation = 0;
    std::string group; // the group the object is read in, kept for when its window goes
    int64_t last_insert_us = long_ago_us;
};

struct KestrelAccessible {
    GtkContainerAccessible parent;
    object_state* state;
};
struct KestrelAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};

std::vector<KestrelAccessible*> live_objects;
// The objects one tick walks; kept, so an idle tick allocates nothing.
std::vector<KestrelAccessible*> walked_objects;
int64_t last_property_poll_us = long_ago_us;
int64_t last_description_poll_us = long_ago_us;
// When the next check the last tick left owed falls due (a comparison it skipped for its period,
// new text held back); INT64_MAX when none is owed.
int64_t owed_check_us = INT64_MAX;

using get_accessible_fn = AtkObject* (*)(GtkWidget*);
// The get_accessible each hooked widget class had before.
std::vector<std::pair<GType, get_accessible_fn>> hooked_classes;

gpointer base_parent_class = nullptr;

object_state* state_of(gpointer object) {
    return reinterpret_cast<KestrelAccessible*>(object)->state;
}

accessible_peer* live_peer(gpointer object) {
    return state_of(object)->peer;
}

void refresh_text_index(object_state* state) {
    if (state->peer)
        if (const accessible_text_lines* lines = state->peer->accessible_text())
            state->index.update(*lines);
}

// ------------------------------------------------------------------ groups and children

// The peer a widget was attached with, if any.
accessible_peer* peer_of_widget(GtkWidget* widget) {
    return widget ? static_cast<accessible_peer*>(g_object_get_data(G_OBJECT(widget), peer_key))
                  : nullptr;
}

std::string group_of_widget(GtkWidget* widget) {
    accessible_peer* peer = peer_of_widget(widget);
    return peer ? peer->accessible_group() : std::string();
}

std::vector<GtkWidget*> widget_children(GtkWidget* container) {
    std::vector<GtkWidget*> out;
    if (!container || !GTK_IS_CONTAINER(container))
        return out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l; l = l->next)
        out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

// A group's object: a page tab list with no widget of its own, child of its members' parent.
struct KestrelGroup {
    AtkObject parent;
    GtkWidget* container; // the members' parent widget; null once it is gone
    std::string* name;
};
struct KestrelGroupClass {
    AtkObjectClass parent_class;
};

gpointer group_parent_class = nullptr;
std::vector<KestrelGroup*> groups;

KestrelGroup* as_group(gpointer object) {
    return reinterpret_cast<KestrelGroup*>(object);
}

std::vector<GtkWidget*> group_members(KestrelGroup* group) {
    std::vector<GtkWidget*> members;
    for (GtkWidget* child : widget_children(group->container))
        if (group_of_widget(child) == *group->name)
            members.push_back(child);
    return members;
}

gint group_n_children(AtkObject* object) {
    return (gint)group_members(as_group(object)).size();
}

AtkObject* group_ref_child(AtkObject* object, gint i) {
    const std::vector<GtkWidget*> members = group_members(as_group(object));
    if (i < 0 || i >= (gint)members.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(members[(size_t)i])));
}

const gchar* group_get_name(AtkObject* object) {
    return as_group(object)->name->c_str();
}

AtkStateSet* group_ref_state_set(AtkObject* object) {
    AtkStateSet* set = ATK_OBJECT_CLASS(group_parent_class)->ref_state_set(object);
    KestrelGroup* group = as_group(object);
    if (!group->container) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    for (GtkWidget* member : group_members(group))
        if (gtk_widget_get_mapped(member)) {
            atk_state_set_add_state(set, ATK_STATE_VISIBLE);
            atk_state_set_add_state(set, ATK_STATE_SHOWING);
            break;
        }
    return set;
}

void group_finalize(GObject* object) {
    KestrelGroup* group = as_group(object);
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    delete group->name;
    G_OBJECT_CLASS(group_parent_class)->finalize(object);
}

// The place of a group: the box around its members that show.
void group_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                       AtkCoordType coords) {
    gint x0 = G_MAXINT, y0 = G_MAXINT, x1 = G_MININT, y1 = G_MININT;
    for (GtkWidget* member : group_members(as_group(component))) {
        if (!gtk_widget_get_mapped(member))
            continue;
        gint mx = 0, my = 0, mw = 0, mh = 0;
        atk_component_get_extents(ATK_COMPONENT(gtk_widget_get_accessible(member)), &mx, &my, &mw,
                                  &mh, coords);
        x0 = std::min(x0, mx);
        y0 = std::min(y0, my);
        x1 = std::max(x1, mx + mw);
        y1 = std::max(y1, my + mh);
    }
    if (x0 == G_MAXINT) {
        *x = *y = *width = *height = 0;
        return;
    }
    *x = x0;
    *y = y0;
    *width = x1 - x0;
    *height = y1 - y0;
}

void group_component_init(gpointer iface, gpointer) {
    static_cast<AtkComponentIface*>(iface)->get_extents = group_get_extents;
}

void group_class_init(gpointer klass, gpointer) {
    group_parent_class = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = group_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = group_n_children;
    atk->ref_child = group_ref_child;
    atk->get_name = group_get_name;
    atk->ref_state_set = group_ref_state_set;
}

GType group_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info = {};
        info.class_size = sizeof(KestrelGroupClass);
        info.class_init = group_class_init;
        info.instance_size = sizeof(KestrelGroup);
        type =
            g_type_register_static(ATK_TYPE_OBJECT, "KestrelGroupAccessible", &info, GTypeFlags(0));
        const GInterfaceInfo component = {group_component_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    }
    return type;
}

void on_group_container_destroy(GtkWidget* container, gpointer) {
    for (KestrelGroup* group : std::vector<KestrelGroup*>(groups))
        if (group->container == container) {
            group->container = nullptr;
            atk_object_notify_state_change(ATK_OBJECT(group), ATK_STATE_DEFUNCT, TRUE);
            g_object_unref(group);
        }
}

// The object of the group called name among container's children, made when first asked for;
// it lives as long as the container.
AtkObject* group_object(GtkWidget* container, const std::string& name) {
    for (KestrelGroup* group : groups)
        if (group->container == container && *group->name == name)
            return ATK_OBJECT(group);
    KestrelGroup* group = as_group(g_object_new(group_type(), nullptr));
    group->container = container;
    group->name = new std::string(name);
    groups.push_back(group);
    AtkObject* object = ATK_OBJECT(group);
    atk_object_set_role(object, ATK_ROLE_PAGE_TAB_LIST);
    atk_object_set_parent(object, gtk_widget_get_accessible(container));
    g_signal_connect(container, "destroy", G_CALLBACK(on_group_container_destroy), nullptr);
    return object;
}

// The children of a container as they are read: a group's members replaced by their group's
// object, where its first member is.
std::vector<AtkObject*> children_as_read(GtkWidget* container) {
    std::vector<AtkObject*> out;
    std::vector<std::string> groups_seen;
    for (GtkWidget* child : widget_children(container)) {
        const std::string group = group_of_widget(child);
        if (group.empty()) {
            out.push_back(gtk_widget_get_accessible(child));
        } else if (std::find(groups_seen.begin(), groups_seen.end(), group) == groups_seen.end()) {
            groups_seen.push_back(group);
            out.push_back(group_object(container, group));
        }
    }
    return out;
}

gint index_in(const std::vector<AtkObject*>& list, AtkObject* object) {
    const auto at = std::find(list.begin(), list.end(), object);
    return at == list.end() ? -1 : (gint)(at - list.begin());
}

// ------------------------------------------------------------------ the base type

const gchar* base_get_name(AtkObject* object) {
    object_state* state = state_of(object);
    if (state->peer)
        state->name = state->peer->accessible_name();
    if (!state->name.empty())
        return state->name.c_str();
    return ATK_OBJECT_CLASS(base_parent_class)->get_name(object);
}

const gchar* base_get_description(AtkObject* object) {
    object_state* state = state_of(object);
    if (state->peer)
        state->description = state->peer->accessible_description();
    if (!state->description.empty())
        return state->description.c_str();
    return ATK_OBJECT_CLASS(base_parent_class)->get_description(object);
}

AtkStateSet* base_ref_state_set(AtkObject* object) {
    AtkStateSet* set = ATK_OBJECT_CLASS(base_parent_class)->ref_state_set(object);
    object_state* state = state_of(object);
    accessible_peer* peer = state->peer;
    if (!peer) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    // Panels hand the keyboard focus back to the input line at once: none takes it.
    atk_state_set_remove_state(set, ATK_STATE_FOCUSABLE);
    if (!peer->accessible_enabled()) {
        atk_state_set_remove_state(set, ATK_STATE_ENABLED);
        atk_state_set_remove_state(set, ATK_STATE_SENSITIVE);
    }
    switch (state->role) {
    case accessible_role::page_tab:
        atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
        if (peer->accessible_selected())
            atk_state_set_add_state(set, ATK_STATE_SELECTED);
        break;
    case accessible_role::text_pane:
        atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
        atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
        atk_state_set_remove_state(set, ATK_STATE_EDITABLE);
        break;
    default:
        break;
    }
    return set;
}

void base_init_instance(GTypeInstance* instance, gpointer) {
    reinterpret_cast<KestrelAccessible*>(instance)->state = new object_state();
}

void base_finalize(GObject* object) {
    KestrelAccessible* self = reinterpret_cast<KestrelAccessible*>(object);
    live_objects.erase(std::remove(live_objects.begin(), live_objects.end(), self),
                       live_objects.end());
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(base_parent_class)->finalize(object);
}

GtkWidget* widget_of(AtkObject* object) {
    return gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
}

gint base_get_n_children(AtkObject* object) {
    return (gint)children_as_read(widget_of(object)).size();
}

AtkObject* base_ref_child(AtkObject* object, gint i) {
    const std::vector<AtkObject*> children = children_as_read(widget_of(object));
    if (i < 0 || i >= (gint)children.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(children[(size_t)i]));
}

gint base_get_index_in_parent(AtkObject* object) {
    GtkWidget* widget = widget_of(object);
    GtkWidget* container = widget ? gtk_widget_get_parent(widget) : nullptr;
    if (!container)
        return ATK_OBJECT_CLASS(base_parent_class)->get_index_in_parent(object);
    const std::string& group = state_of(object)->group;
    if (!group.empty()) {
        const std::vector<GtkWidget*> members =
            group_members(as_group(group_object(container, group)));
        const auto at = std::find(members.begin(), members.end(), widget);
        return at == members.end() ? -1 : (gint)(at - members.begin());
    }
    // Only a parent of ours reads its children with groups in them.
    if (!peer_of_widget(container))
        return ATK_OBJECT_CLASS(base_parent_class)->get_index_in_parent(object);
    return index_in(children_as_read(container), object);
}

// What the toolkit's accessible does when a property of its widget changes.
void (*toolkit_notify)(GObject* widget, GParamSpec* property) = nullptr;

void base_notify_gtk(GObject* widget, GParamSpec* property) {
    // The toolkit tells every change of a tool tip as a change of the description, and the
    // panels' tool tips follow their values tag by tag; our descriptions come from the windows'
    // own words, polled.
    const char* name = property ? property->name : "";
    if (strcmp(name, "tooltip-text") == 0 || strcmp(name, "tooltip-markup") == 0 ||
        strcmp(name, "has-tooltip") == 0)
        return;
    if (toolkit_notify)
        toolkit_notify(widget, property);
}

void base_init_class(gpointer klass, gpointer) {
    base_parent_class = g_type_class_peek_parent(klass);
    GtkWidgetAccessibleClass* widget_class = GTK_WIDGET_ACCESSIBLE_CLASS(klass);
    toolkit_notify = widget_class->notify_gtk;
    widget_class->notify_gtk = base_notify_gtk;
    G_OBJECT_CLASS(klass)->finalize = base_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = base_get_name;
    atk->get_description = base_get_description;
    atk->ref_state_set = base_ref_state_set;
    atk->get_n_children = base_get_n_children;
    atk->ref_child = base_ref_child;
    atk->get_index_in_parent = base_get_index_in_parent;
}

GType base_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info = {};
        info.class_size = sizeof(KestrelAccessibleClass);
        info.class_init = base_init_class;
        info.instance_size = sizeof(KestrelAccessible);
        info.instance_init = base_init_instance;
        type = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "KestrelPanelAccessible",
                                      &info, GTypeFlags(0));
    }
    return type;
}

// ------------------------------------------------------------------ the click action

gboolean click_later(gpointer data) {
    AtkObject* object = ATK_OBJECT(data);
    if (accessible_peer* peer = live_peer(object))
        if (peer->accessible_enabled())
            peer->accessible_click();
    g_object_unref(object);
    return G_SOURCE_REMOVE;
}

gboolean action_do(AtkAction* action, gint i) {
    accessible_peer* peer = live_peer(action);
    if (i != 0 || !peer || !peer->accessible_enabled())
        return FALSE;
    // The click runs from the main loop, as a mouse click would, never inside the bus's call: it
    // may open a dialog.
    g_idle_add(click_later, g_object_ref(action));
    return TRUE;
}

gint action_count(AtkAction*) {
    return 1;
}

const gchar* action_name(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}

void action_init_interface(gpointer iface, gpointer) {
    AtkActionIface* action = static_cast<AtkActionIface*>(iface);
    action->do_action = action_do;
    action->get_n_actions = action_count;
    action->get_name = action_name;
    action->get_localized_name = action_name;
}

GType button_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info = {};
        info.class_size = sizeof(KestrelAccessibleClass);
        info.instance_size = sizeof(KestrelAccessible);
        type = g_type_register_static(base_type(), "KestrelButtonAccessible", &info, GTypeFlags(0));
        const GInterfaceInfo action = {action_init_interface, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    }
    return type;
}

// ------------------------------------------------------------------ the text interface

gchar* copy_text(object_state* state, int64_t start, int64_t end) {
    refresh_text_index(state);
    if (!state->peer || !state->peer->accessible_text())
        return g_strdup("");
    // The pane's characters are printable ASCII (and newlines): valid UTF-8 as they are.
    const std::string text = state->index.text(*state->peer->accessible_text(), start, end);
    return g_strndup(text.data(), text.size());
}

gchar* text_get_text(AtkText* text, gint start, gint end) {
    return copy_text(state_of(text), start, end);
}

gint text_count(AtkText* text) {
    object_state* state = state_of(text);
    if (!state->peer)
        return 0;
    refresh_text_index(state);
    const int64_t count = state->index.char_count();
    return count > G_MAXINT ? G_MAXINT : (gint)count;
}

gunichar text_char_at(AtkText* text, gint offset) {
    gchar* one = copy_text(state_of(text), offset, (int64_t)offset + 1);
    const gunichar c = one[0] ? (gunichar)(unsigned char)one[0] : 0;
    g_free(one);
    return c;
}

gint text_caret(AtkText* text) {
    return text_count(text);
}

bool is_word_char(char c) {
    return c != ' ' && c != '\n';
}

// The piece of the given granularity around offset: a character, a word (with the blanks after
// it), or a display line (with its newline).
gchar* text_string_at(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                      gint* end) {
    object_state* state = state_of(text);
    refresh_text_index(state);
    const int64_t count = state->index.char_count();
    const int64_t at = std::clamp<int64_t>(offset, 0, count);
    int64_t from = at, to = std::min<int64_t>(at + 1, count);
    if (granularity != ATK_TEXT_GRANULARITY_CHAR)
        state->index.line_bounds(at, &from, &to);
    if (granularity == ATK_TEXT_GRANULARITY_WORD && to > from) {
        gchar* line = copy_text(state, from, to);
        const int64_t length = (int64_t)strlen(line);
        int64_t i = std::min<int64_t>(at - from, length);
        int64_t word_start = i;
        while (word_start > 0 && is_word_char(line[word_start - 1]))
            word_start--;
        int64_t word_end = i;
        while (word_end < length && is_word_char(line[word_end]))
            word_end++;
        while (word_end < length && line[word_end] == ' ')
            word_end++;
        g_free(line);
        to = from + word_end;
        from += word_start;
    }
    *start = (gint)std::min<int64_t>(from, G_MAXINT);
    *end = (gint)std::min<int64_t>(to, G_MAXINT);
    return copy_text(state, from, to);
}

AtkTextGranularity granularity_of(AtkTextBoundary boundary) {
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
        return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
        return ATK_TEXT_GRANULARITY_WORD;
    default:
        return ATK_TEXT_GRANULARITY_LINE;
    }
}

gchar* text_at(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return text_string_at(text, offset, granularity_of(boundary), start, end);
}

gint text_selections(AtkText*) {
    return 0;
}

// Where the pane's window lies in the coordinates asked for.
void window_origin(AtkText* text, AtkCoordType coords, gint* x, gint* y) {
    gint width = 0, height = 0;
    *x = *y = 0;
    atk_component_get_extents(ATK_COMPONENT(text), x, y, &width, &height, coords);
}

void no_extents(gint* x, gint* y, gint* width, gint* height) {
    *x = *y = *width = *height = -1;
}

// A character's box in the window; false for one that does not show.
bool char_box(object_state* state, const accessible_text_lines& lines, int64_t offset, int* left,
              int* top, int* width, int* height) {
    int line = 0, column = 0;
    state->index.locate(offset, &line, &column);
    if (!lines.accessible_line_box(line, top, height))
        return false;
    lines.accessible_char_box(line, column, left, width);
    return true;
}

void text_char_extents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                       AtkCoordType coords) {
    object_state* state = state_of(text);
    refresh_text_index(state);
    const accessible_text_lines* lines = state->peer ? state->peer->accessible_text() : nullptr;
    int left = 0, top = 0, w = 0, h = 0;
    if (!lines || offset < 0 || offset > state->index.char_count() ||
        !char_box(state, *lines, offset, &left, &top, &w, &h)) {
        no_extents(x, y, width, height);
        return;
    }
    gint ox = 0, oy = 0;
    window_origin(text, coords, &ox, &oy);
    *x = ox + left;
    *y = oy + top;
    *width = w;
    *height = h;
}

// The box around the characters of [start, end) that show: only the lines on screen are walked,
// however long the range.
void text_range_extents(AtkText* text, gint start, gint end, AtkCoordType coords,
                        AtkTextRectangle* rect) {
    object_state* state = state_of(text);
    refresh_text_index(state);
    const accessible_text_lines* lines = state->peer ? state->peer->accessible_text() : nullptr;
    int shown_first = 0, shown_last = 0;
    no_extents(&rect->x, &rect->y, &rect->width, &rect->height);
    if (!lines || end <= start || !lines->accessible_shown_lines(&shown_first, &shown_last))
        return;
    int first_line = 0, first_column = 0, last_line = 0, last_column = 0;
    state->index.locate(start, &first_line, &first_column);
    state->index.locate((int64_t)end - 1, &last_line, &last_column);
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int n = std::max(first_line, shown_first); n <= std::min(last_line, shown_last); n++) {
        int top = 0, height = 0;
        if (!lines->accessible_line_box(n, &top, &height))
            continue;
        const int64_t line_start = state->index.offset_of(n, 0);
        const int64_t line_end = state->index.offset_of(n, INT32_MAX);
        const int from = n == first_line ? first_column : 0;
        const int to = (int)(std::min<int64_t>(end - 1, line_end) - line_start);
        int left = 0, width = 0, right_left = 0, right_width = 0;
        lines->accessible_char_box(n, from, &left, &width);
        lines->accessible_char_box(n, std::max(from, to), &right_left, &right_width);
        x0 = std::min(x0, left);
        x1 = std::max(x1, right_left + right_width);
        y0 = std::min(y0, top);
        y1 = std::max(y1, top + height);
    }
    if (x0 == INT32_MAX)
        return;
    gint ox = 0, oy = 0;
    window_origin(text, coords, &ox, &oy);
    rect->x = ox + x0;
    rect->y = oy + y0;
    rect->width = x1 - x0;
    rect->height = y1 - y0;
}

gint text_offset_at_point(AtkText* text, gint x, gint y, AtkCoordType coords) {
    object_state* state = state_of(text);
    refresh_text_index(state);
    const accessible_text_lines* lines = state->peer ? state->peer->accessible_text() : nullptr;
    if (!lines)
        return -1;
    gint ox = 0, oy = 0;
    window_origin(text, coords, &ox, &oy);
    int line = 0, column = 0;
    if (!lines->accessible_hit(x - ox, y - oy, &line, &column))
        return -1;
    const int64_t offset = state->index.offset_of(line, column);
    return offset < 0 || offset > G_MAXINT ? -1 : (gint)offset;
}

void text_init_interface(gpointer iface, gpointer) {
    AtkTextIface* text = static_cast<AtkTextIface*>(iface);
    text->get_text = text_get_text;
    text->get_character_count = text_count;
    text->get_character_at_offset = text_char_at;
    text->get_caret_offset = text_caret;
    text->get_text_at_offset = text_at;
    text->get_string_at_offset = text_string_at;
    text->get_n_selections = text_selections;
    text->get_character_extents = text_char_extents;
    text->get_range_extents = text_range_extents;
    text->get_offset_at_point = text_offset_at_point;
}

GType text_type() {
    static GType type = 0;
    if (!type) {
        GTypeInfo info = {};
        info.class_size = sizeof(KestrelAccessibleClass);
        info.instance_size = sizeof(KestrelAccessible);
        type = g_type_register_static(base_type(), "KestrelTextAccessible", &info, GTypeFlags(0));
        const GInterfaceInfo text = {text_init_interface, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    }
    return type;
}

// ------------------------------------------------------------------ making the objects

AtkRole atk_role_of(accessible_role role) {
    switch (role) {
    case accessible_role::text_pane:
        return ATK_ROLE_TERMINAL;
    case accessible_role::push_button:
        return ATK_ROLE_PUSH_BUTTON;
    case accessible_role::page_tab:
        return ATK_ROLE_PAGE_TAB;
    case accessible_role::filler:
        return ATK_ROLE_FILLER;
    case accessible_role::panel:
        break;
    }
    return ATK_ROLE_PANEL;
}

GType type_for(accessible_role role) {
    switch (role) {
    case accessible_role::text_pane:
        return text_type();
    case accessible_role::push_button:
    case accessible_role::page_tab:
        return button_type();
    default:
        return base_type();
    }
}

// The widget is destroyed: our object loses it (and its peer) and the widget's reference goes.
void on_widget_destroy(GtkWidget* widget, gpointer) {
    gpointer object = g_object_steal_data(G_OBJECT(widget), object_key);
    if (!object)
        return;
    state_of(object)->peer = nullptr;
    atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_DEFUNCT, TRUE);
    gtk_accessible_set_widget(GTK_ACCESSIBLE(object), nullptr);
    g_object_unref(object);
}

AtkObject* make_object(GtkWidget* widget, accessible_peer* peer) {
    const accessible_role role = peer->accessible_kind();
    AtkObject* object = ATK_OBJECT(g_object_new(type_for(role), "widget", widget, nullptr));
    atk_object_initialize(object, widget);
    atk_object_set_role(object, atk_role_of(role));
    object_state* state = state_of(object);
    state->peer = peer;
    state->role = role;
    state->name = peer->accessible_name();
    state->description = peer->accessible_description();
    state->enabled = peer->accessible_enabled();
    state->selected = peer->accessible_selected();
    refresh_text_index(state);
    state->announced = state->index.char_count();
    if (const accessible_text_lines* lines = peer->accessible_text())
        state->announced_generation = lines->accessible_generation();
    // A group's member is its group's child.
    state->group = peer->accessible_group();
    if (GtkWidget* container = gtk_widget_get_parent(widget); container && !state->group.empty())
        atk_object_set_parent(object, group_object(container, state->group));
    g_object_set_data(G_OBJECT(widget), object_key, object); // the widget's reference
    g_signal_connect(widget, "destroy", G_CALLBACK(on_widget_destroy), nullptr);
    live_objects.push_back(reinterpret_cast<KestrelAccessible*>(object));
    return object;
}

get_accessible_fn original_of(GType type) {
    for (; type; type = g_type_parent(type))
        for (const auto& hooked : hooked_classes)
            if (hooked.first == type)
                return hooked.second;
    return nullptr;
}

AtkObject* hooked_get_accessible(GtkWidget* widget) {
    if (gpointer object = g_object_get_data(G_OBJECT(widget), object_key))
        return ATK_OBJECT(object);
    if (auto* peer = static_cast<accessible_peer*>(g_object_get_data(G_OBJECT(widget), peer_key)))
        return make_object(widget, peer);
    get_accessible_fn original = original_of(G_OBJECT_TYPE(widget));
    return original ? original(widget) : nullptr;
}

void hook_class_of(GtkWidget* widget) {
    const GType type = G_OBJECT_TYPE(widget);
    if (original_of(type))
        return;
    GtkWidgetClass* klass = GTK_WIDGET_CLASS(g_type_class_peek(type));
    if (!klass || klass->get_accessible == hooked_get_accessible)
        return;
    hooked_classes.emplace_back(type, klass->get_accessible);
    klass->get_accessible = hooked_get_accessible;
}

void tell_removed(AtkObject* object, int64_t length) {
    g_signal_emit_by_name(object, "text-remove", 0, (gint)std::min<int64_t>(length, G_MAXINT), "");
}

void tell_inserted(AtkObject* object, object_state* state, int64_t position, int64_t length) {
    gchar* text = copy_text(state, position, position + std::min(length, event_text_cap));
    g_signal_emit_by_name(object, "text-insert", (gint)position, (gint)length, text);
    g_free(text);
}

void announce_text(AtkObject* object, object_state* state, int64_t now_us) {
    const accessible_text_lines* lines = state->peer->accessible_text();
    if (!lines)
        return;
    state->index.update(*lines);
    // The oldest lines dropped from the front: their characters leave the start of the text.
    if (const int64_t dropped = state->index.take_dropped()) {
        const int64_t gone = std::min(dropped, state->announced);
        if (gone > 0)
            tell_removed(object, gone);
        state->announced -= gone;
    }
    const int64_t count = state->index.char_count();
    const uint64_t generation = lines->accessible_generation();
    // A rewrap keeps the characters; fewer of them means the text was cleared or cut.
    if (generation != state->announced_generation && count < state->announced) {
        tell_removed(object, state->announced);
        state->announced = 0;
    }
    state->announced_generation = generation;
    const int64_t insert_due_us = state->last_insert_us + insert_event_us;
    if (count > state->announced && now_us < insert_due_us)
        owed_check_us = std::min(owed_check_us, insert_due_us);
    if (count > state->announced && now_us >= insert_due_us) {
        state->last_insert_us = now_us;
        // Offsets past G_MAXINT cannot be told over the bus; the text stays readable up to there.
        if (count <= G_MAXINT)
            tell_inserted(object, state, state->announced, count - state->announced);
        state->announced = count;
    } else if (count < state->announced) {
        state->announced = count;
    }
}

void poll_properties(AtkObject* object, object_state* state, bool descriptions) {
    accessible_peer* peer = state->peer;
    std::string name = peer->accessible_name();
    if (name != state->name) {
        state->name = std::move(name);
        g_object_notify(G_OBJECT(object), "accessible-name");
    }
    if (descriptions) {
        std::string description = peer->accessible_description();
        if (description != state->description) {
            state->description = std::move(description);
            g_object_notify(G_OBJECT(object), "accessible-description");
        }
    }
    const bool enabled = peer->accessible_enabled();
    if (enabled != state->enabled) {
        state->enabled = enabled;
        atk_object_notify_state_change(object, ATK_STATE_ENABLED, enabled);
        atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, enabled);
    }
    const bool selected = peer->accessible_selected();
    if (selected != state->selected) {
        state->selected = selected;
        atk_object_notify_state_change(object, ATK_STATE_SELECTED, selected);
    }
}

} // namespace

namespace {

// The parent of our windows (the frame's client area) is read through one of our objects too, so
// that it can read a group of its children as one object.
class plain_container : public accessible_peer {
  public:
    accessible_role accessible_kind() const override { return accessible_role::filler; }
} container_peer;

// Windows made while a reader reads the window: once they are whole (at the next tick), it is
// told that they appeared. Each holds a reference until then.
std::vector<GtkWidget*> appeared;

// Tells the reader that the window's object joined or left its parent's children (or its
// group's; a group that gains its first member or loses its last joins or leaves in turn).
void tell_children_changed(GtkWidget* widget, AtkObject* object, bool added,
                           const std::string& group) {
    GtkWidget* container = gtk_widget_get_parent(widget);
    // A parent of ours whose object was never asked for has no reader to tell.
    if (!container ||
        (peer_of_widget(container) && !g_object_get_data(G_OBJECT(container), object_key)))
        return;
    const char* signal = added ? "children-changed::add" : "children-changed::remove";
    if (group.empty()) {
        g_signal_emit_by_name(gtk_widget_get_accessible(container), signal,
                              atk_object_get_index_in_parent(object), object);
        return;
    }
    AtkObject* list = group_object(container, group);
    const std::vector<GtkWidget*> members = group_members(as_group(list));
    const auto at = std::find(members.begin(), members.end(), widget);
    const gint index = at == members.end() ? -1 : (gint)(at - members.begin());
    gint shown = 0;
    for (GtkWidget* member : members)
        shown += member != widget && gtk_widget_get_mapped(member) ? 1 : 0;
    // The list itself appears with its first member shown, and goes with its last.
    if (shown == 0)
        g_signal_emit_by_name(gtk_widget_get_accessible(container), signal,
                              atk_object_get_index_in_parent(list), list);
    g_signal_emit_by_name(list, signal, index, object);
}

// A window shown or hidden after a reader started reading: its object appears or goes. (The
// showing and visible states of an object that exists are told by the toolkit's own handlers.) A
// window made since the last tick is told at the next one, as it is then; one hidden whose object
// was never made was never seen by a reader: there is nothing to tell. A login makes and hides
// dozens of windows at once, and every event costs a reader questions back while it works
// through them.
void on_map_changed(GtkWidget* widget, gpointer shown) {
    if (!accessible_active() || !peer_of_widget(widget))
        return;
    if (std::find(appeared.begin(), appeared.end(), widget) != appeared.end())
        return;
    const bool on = GPOINTER_TO_INT(shown) != 0;
    if (!on && !g_object_get_data(G_OBJECT(widget), object_key))
        return;
    tell_children_changed(widget, gtk_widget_get_accessible(widget), on, group_of_widget(widget));
}

void tell_appeared() {
    std::vector<GtkWidget*> widgets;
    widgets.swap(appeared);
    for (GtkWidget* widget : widgets) {
        if (accessible_active() && peer_of_widget(widget) && gtk_widget_get_mapped(widget))
            tell_children_changed(widget, gtk_widget_get_accessible(widget), true,
                                  group_of_widget(widget));
        g_object_unref(widget);
    }
}

} // namespace

void accessible_attach(wxWindow* window, accessible_peer* peer) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || !peer)
        return;
    g_object_set_data(G_OBJECT(widget), peer_key, peer);
    hook_class_of(widget);
    g_signal_connect(widget, "map", G_CALLBACK(on_map_changed), GINT_TO_POINTER(1));
    g_signal_connect(widget, "unmap", G_CALLBACK(on_map_changed), GINT_TO_POINTER(0));
    GtkWidget* container = gtk_widget_get_parent(widget);
    if (accessible_active()) {
        // The window is not whole yet (its own constructor still runs): told at the next tick.
        appeared.push_back(GTK_WIDGET(g_object_ref(widget)));
    } else if (container && !peer_of_widget(container)) {
        // Before a reader asked for anything: the parent's object is not made yet.
        g_object_set_data(G_OBJECT(container), peer_key, &container_peer);
        hook_class_of(container);
    }
}

void accessible_detach(wxWindow* window) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return;
    g_signal_handlers_disconnect_by_func(widget, (gpointer)on_map_changed, GINT_TO_POINTER(1));
    g_signal_handlers_disconnect_by_func(widget, (gpointer)on_map_changed, GINT_TO_POINTER(0));
    if (gpointer object = g_object_get_data(G_OBJECT(widget), object_key)) {
        // Told while the window is still among its parent's children.
        if (accessible_active() && gtk_widget_get_mapped(widget))
            tell_children_changed(widget, ATK_OBJECT(object), false, state_of(object)->group);
        state_of(object)->peer = nullptr;
        atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_DEFUNCT, TRUE);
    }
    g_object_set_data(G_OBJECT(widget), peer_key, nullptr);
}

void accessible_tick() {
    if (!appeared.empty())
        tell_appeared();
    owed_check_us = INT64_MAX;
    if (live_objects.empty())
        return;
    const int64_t now = g_get_monotonic_time();
    const bool poll = now - last_property_poll_us >= property_poll_us;
    const bool descriptions = now - last_description_poll_us >= description_poll_us;
    if (poll)
        last_property_poll_us = now;
    if (descriptions)
        last_description_poll_us = now;
    // A tick that skipped a comparison leaves it owed: what changed in this tick is compared at
    // the first tick of the next period.
    if (!poll)
        owed_check_us = last_property_poll_us + property_poll_us;
    if (!descriptions)
        owed_check_us = std::min(owed_check_us, last_description_poll_us + description_poll_us);
    // A handler of an event may make or drop objects: the walk holds a copy, each object held
    // until the end, so none it holds is finalized under it. The copy is kept for the next tick;
    // a tick run from inside a handler of this one has nothing to add.
    static bool walking = false;
    if (walking)
        return;
    walking = true;
    walked_objects.assign(live_objects.begin(), live_objects.end());
    for (KestrelAccessible* self : walked_objects)
        g_object_ref(self);
    for (KestrelAccessible* self : walked_objects) {
        object_state* state = self->state;
        if (!state || !state->peer)
            continue;
        announce_text(ATK_OBJECT(self), state, now);
        if (poll && state->peer)
            poll_properties(ATK_OBJECT(self), state, descriptions);
    }
    for (KestrelAccessible* self : walked_objects)
        g_object_unref(self);
    walking = false;
}

bool accessible_has_work() {
    return !appeared.empty() || (!live_objects.empty() && owed_check_us != INT64_MAX);
}

int accessible_due_in_ms() {
    if (!appeared.empty())
        return 0;
    if (live_objects.empty() || owed_check_us == INT64_MAX)
        return -1;
    const int64_t wait_us = owed_check_us - g_get_monotonic_time();
    return wait_us <= 0 ? 0 : (int)((wait_us + 999) / 1000);
}

int accessible_object_count() {
    return (int)live_objects.size();
}

// ------------------------------------------------------------------ the input line

namespace {

// The input line's text widget, while it lives.
GtkWidget* input_text = nullptr;
bool input_hidden = false;

// A multi-line text control is a text view inside a scrolled window.
GtkWidget* text_widget_of(wxWindow* window) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget)))
            widget = child;
    return widget;
}

void on_input_destroy(GtkWidget* widget, gpointer) {
    if (widget == input_text)
        input_text = nullptr;
}

// The other text fields that announcements go through while they have the focus.
std::vector<GtkWidget*> other_fields;

void on_field_destroy(GtkWidget* widget, gpointer) {
    other_fields.erase(std::remove(other_fields.begin(), other_fields.end(), widget),
                       other_fields.end());
}

// Where an announcement is presented: the focused one of our text fields, else the input line.
GtkWidget* announcing_widget() {
    for (GtkWidget* field : other_fields)
        if (gtk_widget_has_focus(field))
            return field;
    return input_text;
}

// The handlers by which the text view's accessible follows its buffer: held, the typed
// characters of a password never reach the bus (the password role alone stops the key echo, but a
// text view would still report each inserted character).
void hold_buffer_events(GtkWidget* widget, AtkObject* object, bool hold) {
    if (!GTK_IS_TEXT_VIEW(widget))
        return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    if (!buffer)
        return;
    if (hold)
        g_signal_handlers_block_matched(buffer, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                        object);
    else
        g_signal_handlers_unblock_matched(buffer, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                          object);
}

} // namespace

void accessible_input_line(wxWindow* line, const std::string& name) {
    GtkWidget* widget = text_widget_of(line);
    if (!widget)
        return;
    if (input_text != widget) {
        input_text = widget;
        input_hidden = false;
        g_signal_connect(widget, "destroy", G_CALLBACK(on_input_destroy), nullptr);
    }
    AtkObject* object = gtk_widget_get_accessible(widget);
    atk_object_set_name(object, name.c_str());
    // The first description an object is given is never announced: give one now, so the first
    // announcement is heard.
    atk_object_set_description(object, "");
}

void accessible_text_field(wxWindow* field, const std::string& name) {
    GtkWidget* widget = text_widget_of(field);
    if (!widget)
        return;
    if (std::find(other_fields.begin(), other_fields.end(), widget) == other_fields.end()) {
        other_fields.push_back(widget);
        g_signal_connect(widget, "destroy", G_CALLBACK(on_field_destroy), nullptr);
    }
    AtkObject* object = gtk_widget_get_accessible(widget);
    atk_object_set_name(object, name.c_str());
    atk_object_set_description(object, "");
}

void accessible_input_hidden(wxWindow* line, bool hidden) {
    GtkWidget* widget = text_widget_of(line);
    if (!widget || widget != input_text || hidden == input_hidden)
        return;
    input_hidden = hidden;
    AtkObject* object = gtk_widget_get_accessible(widget);
    atk_object_set_role(object, hidden ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_TEXT);
    hold_buffer_events(widget, object, hidden);
}

bool accessible_active() {
    return !live_objects.empty();
}

void accessible_announce(const std::string& text) {
    GtkWidget* widget = announcing_widget();
    if (!widget || text.empty() || !accessible_active())
        return;
    AtkObject* object = gtk_widget_get_accessible(widget);
    atk_object_set_description(object, text.c_str());
    // Cleared at once: an empty description is not said, and the line is not read again with
    // the focus when the window is activated.
    atk_object_set_description(object, "");
}

void accessible_quiet_value_changes(wxWindow* range) {
    GtkWidget* widget = range ? range->GetHandle() : nullptr;
    if (!widget || !GTK_IS_RANGE(widget) || !accessible_active())
        return;
    static const char* const quiet_key = "kestrel-quiet-values";
    GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(widget));
    if (!adjustment || g_object_get_data(G_OBJECT(widget), quiet_key) == adjustment)
        return;
    // The toolkit's accessible follows the adjustment through handlers of its own.
    g_signal_handlers_block_matched(adjustment, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                    gtk_widget_get_accessible(widget));
    g_object_set_data(G_OBJECT(widget), quiet_key, adjustment);
}
