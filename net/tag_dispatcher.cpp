// The tag dispatcher: a table of names in their order of testing, and the few payloads parsed
// here ("login", "dirs", "event").
#include "net/tag_dispatcher.h"

#include "util/args.h"
#include "util/debug_log.h"

#include <cstdlib>
#include <cstring>

namespace {

using handler = void (*)(const char* name, const char* data, int length, tag_receivers& to);

void on_login(const char*, const char* data, int, tag_receivers& to) {
    char character[max_login_name + 1];
    size_t n = strcspn(data, "\n");
    if (n > (size_t)max_login_name)
        n = max_login_name;
    memcpy(character, data, n);
    character[n] = 0;
    to.login(character);
}

void on_dirs(const char*, const char* data, int, tag_receivers& to) {
    if (arg_equal(data, "on"))
        to.direction_buttons_enable(true);
    else if (arg_equal(data, "off"))
        to.direction_buttons_enable(false);
    else
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
    const char* second = next_arg(data);
    if (second) {
        const unsigned char c1 = (unsigned char)second[0];
        const unsigned char c2 = c1 ? (unsigned char)second[1] : 0;
        to.exit_code(dirs_exit_code(c1, c2));
    }
}

void on_event(const char*, const char* data, int, tag_receivers& to) {
    if (arg_equal(data, "colorflash")) {
        if (to.colorflash_enabled()) {
            const char* rest = next_arg(data);
            to.colorflash(rest ? rest : "");
        }
    } else if (strcmp(data, "kxpong") == 0) {
        to.ping_answer();
    } else if (strcmp(data, "newcreate") == 0) {
        to.set_login_phase(1);
    } else if (strcmp(data, "logoff") == 0) {
        to.set_login_phase(3);
    } else {
        vorn_log_if(log_warnings,
                    "Warning in vorn_mw::process_tagged_data(), got unhandled event '%s'.\n", data);
    }
}

struct tag_route {
    const char* name;
    handler run;
};

// Names are compared whole, byte for byte, in this order; the first match wins.
const tag_route routes[] = {
    {"login", on_login},
    {"map", [](const char*, const char* d, int n, tag_receivers& to) { to.automap_map(d, n); }},
    {"walkfail", [](const char*, const char* d, int, tag_receivers& to) { to.automap_walkfail(d); }},
    {"dirs", on_dirs},
    {"areaname",
     [](const char*, const char* d, int, tag_receivers& to) { to.automap_areaname(d); }},
    {"combat", [](const char*, const char*, int, tag_receivers& to) { to.combat_started(); }},
    {"ncombat",
     [](const char*, const char*, int, tag_receivers& to) {
         to.combat_ended();
         to.set_enemy("");
     }},
    {"uuid", [](const char*, const char* d, int, tag_receivers& to) { to.set_uuid(d); }},
    {"enemyhp", [](const char*, const char* d, int, tag_receivers& to) { to.set_enemy(d); }},
    {"group", [](const char*, const char* d, int, tag_receivers& to) { to.group_update(d); }},
    {"xpp", [](const char*, const char* d, int, tag_receivers& to) { to.set_experience(d); }},
    {"event", on_event},
    {"hp", [](const char*, const char* d, int, tag_receivers& to) { to.set_vitals(d); }},
    {"sound", [](const char*, const char* d, int, tag_receivers& to) { to.sound(d); }},
    {"bclear", [](const char*, const char*, int, tag_receivers& to) { to.hint_buttons_clear(); }},
    {"window_create",
     [](const char*, const char* d, int, tag_receivers& to) { to.window_create(d); }},
    {"append", [](const char*, const char* d, int, tag_receivers& to) { to.append(d); }},
    {"unappend", [](const char*, const char*, int, tag_receivers& to) { to.unappend(); }},
    {"chdiv", [](const char*, const char* d, int, tag_receivers& to) { to.chdiv(d); }},
    {"chudiv", [](const char*, const char*, int, tag_receivers& to) { to.chudiv(); }},
    {"divert", [](const char*, const char* d, int, tag_receivers& to) { to.divert(d); }},
    {"undivert", [](const char*, const char*, int, tag_receivers& to) { to.undivert(); }},
    {"config",
     [](const char*, const char* d, int, tag_receivers& to) { to.config_cmd_process(d); }},
    {"skystate",
     [](const char*, const char* d, int, tag_receivers& to) { to.update_sky_display(d); }},
    {"icons", [](const char*, const char* d, int, tag_receivers& to) { to.set_conditions(d); }},
};

// "bf" or "b" directly followed by a positive decimal number.
bool numbered(const char* name, const char* prefix, long* number) {
    const size_t n = strlen(prefix);
    if (strncmp(name, prefix, n) != 0)
        return false;
    *number = strtol(name + n, nullptr, 10);
    return *number > 0;
}

} // namespace

unsigned dirs_exit_code(unsigned char c1, unsigned char c2) {
    return (((unsigned)c1 - 'A') << 5) | ((unsigned)c2 - 'A');
}

void process_tagged_data(const char* name, const char* data, int length, tag_receivers& to) {
    if (!name)
        return;
    if (!data) {
        data = "";
        length = 0;
    }
    for (const tag_route& route : routes) {
        if (strcmp(name, route.name) == 0) {
            route.run(name, data, length, to);
            return;
        }
    }
    long number = 0;
    if (numbered(name, "bf", &number)) {
        to.fkey_setup(name, number, data);
        return;
    }
    if (numbered(name, "b", &number)) {
        to.hint_setup(name, number, data);
        return;
    }
    vorn_log_if(log_warnings, "Warning in vorn_mw::process_tagged_data(), no handler for tag '%s'.\n",
                name);
}
