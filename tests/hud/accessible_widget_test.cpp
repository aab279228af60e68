// The accessible objects of custom-drawn windows in a real toolkit: made only when asked, answering
// from the window's peer, text announced once per tick, clicks run from the main loop, and an
// object that outlives its window safe to ask.
#include "hud/vorn_accessible.h"
#include "hud/vorn_embedded_window.h"
#include "tests/support/widget_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <wx/frame.h>

namespace {

class talking_window : public vorn_embedded_window, private accessible_text_lines {
  public:
    talking_window(wxWindow* parent, accessible_role role)
        : vorn_embedded_window(parent, nullptr, wxID_ANY, "talking"), role(role) {}
    void on_resize(bool) override {}
    void render(vorn_bitmap*) override {}

    accessible_role accessible_kind() const override { return role; }
    std::string accessible_description() const override { return description; }
    bool accessible_enabled() const override { return enabled; }
    bool accessible_click() override {
        clicks++;
        return true;
    }
    const accessible_text_lines* accessible_text() const override {
        return role == accessible_role::text_pane ? this : nullptr;
    }

    accessible_role role;
    std::string description;
    bool enabled = true;
    int clicks = 0;
    std::vector<std::pair<std::string, bool>> rows{{"", false}};
    uint64_t generation = 0;

  private:
    int accessible_line_count() const override { return (int)rows.size(); }
    void accessible_line(int n, std::string* out, bool* hard_end) const override {
        out->append(rows[(size_t)n].first);
        *hard_end = rows[(size_t)n].second;
    }
    uint64_t accessible_generation() const override { return generation; }
};

struct text_change {
    int position, length;
    std::string text; // what the event carries across the bus
};

void on_text_changed(AtkObject*, gint position, gint length, const gchar* text, gpointer data) {
    static_cast<std::vector<text_change>*>(data)->push_back({position, length, text ? text : ""});
}

std::string text_of(AtkObject* object) {
    gchar* text = atk_text_get_text(ATK_TEXT(object), 0, -1);
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

class AccessibleObjects : public widget_fixture {
  protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
        ASSERT_TRUE(show_and_wait(frame)) << "the frame was never painted";
    }
    void TearDown() override { EXPECT_TRUE(destroy_and_wait(frame)); }
    wxFrame* frame = nullptr;
};

TEST_F(AccessibleObjects, MadeOnlyWhenAskedAndAnsweredByThePeer) {
    const int before = accessible_object_count();
    auto* button = new talking_window(frame, accessible_role::push_button);
    button->set_accessible_label("North");
    auto* plain = new wxWindow(frame, wxID_ANY);
    EXPECT_EQ(accessible_object_count(), before) << "nothing is built until something asks";

    AtkObject* object = gtk_widget_get_accessible(button->GetHandle());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(accessible_object_count(), before + 1);
    EXPECT_EQ(gtk_widget_get_accessible(button->GetHandle()), object) << "one object per window";
    EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_PUSH_BUTTON);
    EXPECT_STREQ(atk_object_get_name(object), "North");
    ASSERT_TRUE(ATK_IS_ACTION(object));
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(object), 0), "click");

    // The click runs from the main loop, not inside the request.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(object), 0));
    EXPECT_EQ(button->clicks, 0);
    EXPECT_TRUE(pump_until([&] { return button->clicks == 1; }));

    // Disabled: the state says so and the action is refused.
    button->enabled = false;
    AtkStateSet* states = atk_object_ref_state_set(object);
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_ENABLED));
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE));
    g_object_unref(states);
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), 0));

    // A window that is not ours keeps the toolkit's own object.
    AtkObject* other = gtk_widget_get_accessible(plain->GetHandle());
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(ATK_IS_ACTION(other));
    EXPECT_EQ(accessible_object_count(), before + 1);
}

TEST_F(AccessibleObjects, TextIsAnnouncedOncePerTickAndAClearIsADeletion) {
    auto* pane = new talking_window(frame, accessible_role::text_pane);
    pane->rows = {{"The Village Square", true}, {"", false}};
    AtkObject* object = gtk_widget_get_accessible(pane->GetHandle());
    ASSERT_TRUE(ATK_IS_TEXT(object));
    EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_TERMINAL);
    EXPECT_EQ(text_of(object), "The Village Square\n");

    std::vector<text_change> inserts, deletes;
    g_signal_connect(object, "text-insert", G_CALLBACK(on_text_changed), &inserts);
    g_signal_connect(object, "text-remove", G_CALLBACK(on_text_changed), &deletes);

    // Two lines and a prompt between two ticks: one event covering all of them.
    pane->rows = {{"The Village Square", true},
                  {"Worn cobbles ", false},
                  {"ring a well.", true},
                  {"> ", false}};
    accessible_tick();
    accessible_tick();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].position, 19);
    EXPECT_EQ(inserts[0].length, 13 + 13 + 2);
    EXPECT_EQ(inserts[0].text, "Worn cobbles ring a well.\n> ");
    EXPECT_EQ(text_of(object), "The Village Square\nWorn cobbles ring a well.\n> ");

    gint start = 0, end = 0;
    gchar* line = atk_text_get_string_at_offset(ATK_TEXT(object), 21, ATK_TEXT_GRANULARITY_LINE,
                                                &start, &end);
    EXPECT_STREQ(line, "Worn cobbles ");
    EXPECT_EQ(start, 19);
    g_free(line);
    gchar* word = atk_text_get_string_at_offset(ATK_TEXT(object), 26, ATK_TEXT_GRANULARITY_WORD,
                                                &start, &end);
    EXPECT_STREQ(word, "cobbles ");
    g_free(word);

    // The pane was cleared: everything announced is gone.
    pane->rows = {{"", false}};
    pane->generation++;
    accessible_tick();
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].position, 0);
    EXPECT_EQ(deletes[0].length, 19 + 28);
    EXPECT_EQ(deletes[0].text, "") << "what was removed is no longer held";
    EXPECT_EQ(inserts.size(), 1u);
}

// A flood's text at once: the event tells where and how much, and carries only the start of it.
TEST_F(AccessibleObjects, ALongInsertionCarriesOnlyTheStartOfItsText) {
    auto* pane = new talking_window(frame, accessible_role::text_pane);
    pane->rows = {{"", false}};
    AtkObject* object = gtk_widget_get_accessible(pane->GetHandle());
    std::vector<text_change> inserts;
    g_signal_connect(object, "text-insert", G_CALLBACK(on_text_changed), &inserts);

    std::string flood;
    for (int i = 0; flood.size() < 200 * 1024; i++)
        flood += "Line " + std::to_string(i) + " of the flood.\n";
    pane->rows = {{flood, false}};
    accessible_tick();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].position, 0);
    EXPECT_EQ(inserts[0].length, (int)flood.size());
    EXPECT_EQ(inserts[0].text, flood.substr(0, 16 * 1024));
    EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(object)), (int)flood.size())
        << "the pane itself still holds all of it";
}

// The main window's tick rests while no step has work. The accessible objects have work only
// while a reader reads and something is owed: a window that appeared, text held back while it
// kept coming (at most one announcement a second), or values a tick brought that were not compared
// yet (names and states every 100 ms, descriptions every 500 ms). What is owed falls due at a
// time the tick may rest until; the first tick after a rest compares at once.
TEST_F(AccessibleObjects, WorkOnlyWhileSomethingIsOwedAndItsDueTime) {
    auto* pane = new talking_window(frame, accessible_role::text_pane);
    pane->rows = {{"The Village Square", true}, {"", false}};
    auto* panel = new talking_window(frame, accessible_role::panel);
    panel->description = "Health 100 of 100";
    accessible_tick();
    EXPECT_FALSE(accessible_has_work()) << "no reader: nothing is ever owed";
    EXPECT_EQ(accessible_due_in_ms(), -1);

    AtkObject* text = gtk_widget_get_accessible(pane->GetHandle());
    AtkObject* values = gtk_widget_get_accessible(panel->GetHandle());
    std::vector<text_change> inserts;
    int described = 0;
    g_signal_connect(text, "text-insert", G_CALLBACK(on_text_changed), &inserts);
    g_signal_connect_swapped(values, "notify::accessible-description",
                             G_CALLBACK(+[](int* n) { (*n)++; }), &described);
    const auto wait_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Rests until the owed check is due and ticks, while anything is owed; the ticks it took.
    const auto tick_when_due = [&] {
        int ticks = 0;
        for (; accessible_has_work() && ticks < 10; ticks++) {
            wait_ms(accessible_due_in_ms());
            accessible_tick();
        }
        return ticks;
    };

    // After a rest the first tick compares everything at once, and owes nothing.
    wait_ms(520);
    panel->description = "Health 90 of 100";
    accessible_tick();
    EXPECT_EQ(described, 1);
    EXPECT_FALSE(accessible_has_work());
    EXPECT_EQ(accessible_due_in_ms(), -1);

    // A tick within the period leaves the comparison owed until the period is over.
    panel->description = "Health 80 of 100";
    accessible_tick();
    EXPECT_EQ(described, 1);
    EXPECT_TRUE(accessible_has_work());
    EXPECT_GT(accessible_due_in_ms(), 0);
    EXPECT_LE(accessible_due_in_ms(), 100) << "names and states first";
    EXPECT_LE(tick_when_due(), 2);
    EXPECT_EQ(described, 2) << "compared when due";
    EXPECT_FALSE(accessible_has_work());

    // Text comes twice: the first is told at once, the second held for a second and owed.
    pane->rows = {{"The Village Square", true}, {"A cart passes.", true}, {"", false}};
    accessible_tick();
    ASSERT_EQ(inserts.size(), 1u);
    wait_ms(520);
    pane->rows.insert(pane->rows.end() - 1, {"The cart is gone.", true});
    accessible_tick();
    EXPECT_EQ(inserts.size(), 1u);
    EXPECT_TRUE(accessible_has_work());
    // Names, descriptions and the held text fall due in turn, each period from its last time.
    EXPECT_LE(tick_when_due(), 5);
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[1].length, 18);
    EXPECT_FALSE(accessible_has_work());

    // A window made while the reader reads is told at the next tick.
    auto* late = new talking_window(frame, accessible_role::push_button);
    late->Show();
    EXPECT_TRUE(accessible_has_work());
    EXPECT_EQ(accessible_due_in_ms(), 0);
    EXPECT_LE(tick_when_due(), 3);
    EXPECT_FALSE(accessible_has_work());
}

// What a reader hears of windows shown and hidden: the parent's children changed, and the
// window's showing state.
struct heard_changes {
    int added = 0, removed = 0, shown = 0, hidden = 0;
    AtkObject* heard_from[2] = {nullptr, nullptr};
    ~heard_changes() {
        for (AtkObject* object : heard_from)
            if (object)
                g_signal_handlers_disconnect_by_data(object, this);
    }
    void listen(AtkObject* parent, AtkObject* child) {
        heard_from[0] = parent;
        heard_from[1] = child;
        g_signal_connect_swapped(parent, "children-changed::add",
                                 G_CALLBACK(+[](heard_changes* h) { h->added++; }), this);
        g_signal_connect_swapped(parent, "children-changed::remove",
                                 G_CALLBACK(+[](heard_changes* h) { h->removed++; }), this);
        g_signal_connect(child, "state-change",
                         G_CALLBACK(+[](AtkObject*, const gchar* name, gboolean on, gpointer h) {
                             if (g_strcmp0(name, "showing") == 0)
                                 (on ? static_cast<heard_changes*>(h)->shown
                                     : static_cast<heard_changes*>(h)->hidden)++;
                         }),
                         this);
    }
};

// Each change is told once, and a window made and hidden again before the next tick (as a
// login does with dozens) was never heard of, so nothing is told of it: every event costs a
// reader questions back.
TEST_F(AccessibleObjects, ShownAndHiddenWindowsAreToldOnceAndUnseenOnesNotAtAll) {
    auto* button = new talking_window(frame, accessible_role::push_button);
    AtkObject* object = gtk_widget_get_accessible(button->GetHandle());
    AtkObject* parent = gtk_widget_get_accessible(gtk_widget_get_parent(button->GetHandle()));
    accessible_tick();
    heard_changes heard;
    heard.listen(parent, object);

    button->Hide();
    EXPECT_EQ(heard.removed, 1);
    EXPECT_EQ(heard.hidden, 1);
    button->Show();
    EXPECT_EQ(heard.added, 1);
    EXPECT_EQ(heard.shown, 1);

    const int objects = accessible_object_count();
    auto* brief = new talking_window(frame, accessible_role::push_button);
    brief->Hide();
    accessible_tick();
    EXPECT_EQ(heard.added, 1);
    EXPECT_EQ(heard.removed, 1);
    EXPECT_EQ(accessible_object_count(), objects) << "no object was made for it";

    // Shown again later, it is told as any other.
    brief->Show();
    EXPECT_EQ(heard.added, 2);
}

TEST_F(AccessibleObjects, AnObjectThatOutlivesItsWindowIsDefunctAndSafe) {
    const int before = accessible_object_count();
    auto* pane = new talking_window(frame, accessible_role::text_pane);
    pane->rows = {{"gone soon", true}};
    AtkObject* object = gtk_widget_get_accessible(pane->GetHandle());
    g_object_ref(object); // as a screen reader's cache holds it
    pane->Destroy();
    EXPECT_TRUE(pump_until([&] { return !wxTheApp->IsScheduledForDestruction(pane); }));

    accessible_tick();
    AtkStateSet* states = atk_object_ref_state_set(object);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    EXPECT_EQ(text_of(object), "");
    EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(object)), 0);
    atk_object_get_name(object);
    atk_object_get_description(object);
    g_object_unref(object);
    EXPECT_EQ(accessible_object_count(), before);
}

} // namespace
