// The tag dispatcher: a table of names in their order of testing, and the few payloads parsed
// here ("login", "dirs", "event").
#include "net/tag_dispatcher.h"

#include "util/args.h"
#include "util/debug_log.h"

#include <cstdlib>
#include <cstring>

namespace {

using handler = void (*)(const char* name, const char* data, int length, const tag_sinks& to);

// The receiver, or null after noting that nobody takes this tag's payload.
template <class sink> sink* reach(sink* receiver, const char* name) {
    // Every receiver lookup goes through here, so a tag whose receiver is missing is noted in the
    // verbose log and then skipped.
    if (!receiver)
        vorn_log_if(log_verbose, "vorn_mw::process_tagged_data() - no receiver for tag '%s'.\n",
                    name);
    return receiver;
}

// Only the payload's first line is used, cut to max_login_name bytes, so the fixed buffer always
// holds it with its terminator.
void on_login(const char* name, const char* data, int, const tag_sinks& to) {
    session_tag_sink* session = reach(to.session, name);
    if (!session)
        return;
    char character[max_login_name + 1];
    size_t n = strcspn(data, "\n");
    if (n > (size_t)max_login_name)
        n = max_login_name;
    memcpy(character, data, n);
    character[n] = 0;
    session->login(character);
}

void on_dirs(const char* name, const char* data, int, const tag_sinks& to) {
    button_tag_sink* buttons = reach(to.buttons, name);
    // The first argument switches the direction buttons; any other word is logged, but the exit
    // code that follows is still handled.
    if (arg_equal(data, "on")) {
        if (buttons)
            buttons->direction_buttons_enable(true);
    } else if (arg_equal(data, "off")) {
        if (buttons)
            buttons->direction_buttons_enable(false);
    } else {
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
    }
    // When next_arg finds a second argument, its first two letters become the exit code.
    const char* second = next_arg(data);
    if (second) {
        const unsigned char c1 = (unsigned char)second[0];
        // The second byte is read only when the first is not the terminator, so an empty second
        // argument never reads past its end.
        const unsigned char c2 = c1 ? (unsigned char)second[1] : 0;
        const unsigned code = dirs_exit_code(c1, c2);
        if (buttons)
            buttons->exit_code(code);
        // The automap gets the code even when no button receiver is set.
        if (automap_tag_sink* automap = reach(to.automap, name))
            automap->exit_code(code);
    }
}

void on_event(const char* name, const char* data, int, const tag_sinks& to) {
    // Only colorflash carries a further argument, handed on as next_arg gives it or as an empty
    // string; the other events are compared with the whole payload.
    if (arg_equal(data, "colorflash")) {
        text_target_sink* target = reach(to.text_target, name);
        // The flash is skipped when the text target has it turned off.
        if (target && target->colorflash_enabled()) {
            const char* rest = next_arg(data);
            target->colorflash(rest ? rest : "");
        }
    } else if (strcmp(data, "kxpong") == 0) {
        if (session_tag_sink* session = reach(to.session, name))
            session->ping_answer();
    } else if (strcmp(data, "newcreate") == 0) {
        if (session_tag_sink* session = reach(to.session, name))
            session->set_login_phase(login_phase::creating);
    } else if (strcmp(data, "logoff") == 0) {
        if (session_tag_sink* session = reach(to.session, name))
            session->set_login_phase(login_phase::logged_off);
    } else {
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::process_tagged_data(), got unhandled event '%s'.\n", data);
    }
}

// The end of combat is told to the automap and sets the status receiver's enemy to an empty
// string.
void on_ncombat(const char* name, const char*, int, const tag_sinks& to) {
    if (automap_tag_sink* automap = reach(to.automap, name))
        automap->combat_ended();
    if (status_tag_sink* status = reach(to.status, name))
        status->set_enemy("");
}

// A tag name and the function that handles its payload.
struct tag_route {
    const char* name;
    handler run;
};

// One row per tag whose payload goes to one receiver as it is: the receiver's pointer in the
// sinks and the call to make.
#define KESTREL_ROUTE(tag, field, call)                                                            \
    {                                                                                              \
        tag, [](const char* name, const char* d, int n, const tag_sinks& to) {                     \
            (void)d;                                                                               \
            (void)n;                                                                               \
            if (auto* s = reach(to.field, name))                                                   \
                s->call;                                                                           \
        }                                                                                          \
    }

// Names are compared whole, byte for byte, in this order; the first match wins.
const tag_route routes[] = {
    {"login", on_login},
    KESTREL_ROUTE("map", automap, automap_map(d, n)),
    KESTREL_ROUTE("walkfail", automap, automap_walkfail(d)),
    {"dirs", on_dirs},
    KESTREL_ROUTE("areaname", automap, automap_areaname(d)),
    KESTREL_ROUTE("combat", automap, combat_started()),
    {"ncombat", on_ncombat},
    KESTREL_ROUTE("uuid", session, set_uuid(d)),
    KESTREL_ROUTE("enemyhp", status, set_enemy(d)),
    KESTREL_ROUTE("group", group, group_update(d)),
    KESTREL_ROUTE("xpp", status, set_experience(d)),
    {"event", on_event},
    KESTREL_ROUTE("hp", status, set_vitals(d)),
    KESTREL_ROUTE("sound", sound, sound(d)),
    KESTREL_ROUTE("bclear", buttons, hint_buttons_clear()),
    KESTREL_ROUTE("window_create", popups, window_create(d)),
    KESTREL_ROUTE("append", text_target, append(d)),
    KESTREL_ROUTE("unappend", text_target, unappend()),
    KESTREL_ROUTE("chdiv", channel, chdiv(d)),
    KESTREL_ROUTE("chudiv", channel, chudiv()),
    KESTREL_ROUTE("divert", text_target, divert(d)),
    KESTREL_ROUTE("undivert", text_target, undivert()),
    KESTREL_ROUTE("config", config, config_cmd_process(d)),
    KESTREL_ROUTE("skystate", status_bar, update_sky_display(d)),
    KESTREL_ROUTE("icons", status_bar, set_conditions(d)),
};

#undef KESTREL_ROUTE

// "bf" or "b" directly followed by a positive decimal number.
bool numbered(const char* name, const char* prefix, long* number) {
    // strtol stops at the first non-digit, so "b12x" gives 12, while "b", "b0" and "bx" give 0 and
    // do not count.
    const size_t n = strlen(prefix);
    if (strncmp(name, prefix, n) != 0)
        return false;
    *number = strtol(name + n, nullptr, 10);
    return *number > 0;
}

} // namespace

unsigned dirs_exit_code(unsigned char c1, unsigned char c2) {
    // Each letter is taken as an offset from 'A', the first shifted left by 5 bits: "BA" gives 1
    // << 5, which is 32.
    return (((unsigned)c1 - 'A') << 5) | ((unsigned)c2 - 'A');
}

void process_tagged_data(const char* name, const char* data, int length, const tag_sinks& to) {
    // A missing name ends dispatch at once; missing data is handed on as an empty payload of
    // length 0.
    if (!name)
        return;
    if (!data) {
        data = "";
        length = 0;
    }
    // Table names take precedence, so "bclear" never reaches the numbered button checks below.
    for (const tag_route& route : routes) {
        if (strcmp(name, route.name) == 0) {
            route.run(name, data, length, to);
            return;
        }
    }
    long number = 0;
    // "bf5" goes to fkey_setup and "b5" to hint_setup; a name such as "bf" with no positive number
    // fails both checks and is logged below.
    if (numbered(name, "bf", &number)) {
        if (button_tag_sink* buttons = reach(to.buttons, name))
            buttons->fkey_setup(name, number, data);
        return;
    }
    if (numbered(name, "b", &number)) {
        if (button_tag_sink* buttons = reach(to.buttons, name))
            buttons->hint_setup(name, number, data);
        return;
    }
    // Any other name is only logged; its payload is dropped.
    vorn_log_if(log_warnings,
                "Warning in vorn_mw::process_tagged_data(), no handler for tag '%s'.\n", name);
}
